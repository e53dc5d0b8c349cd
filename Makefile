# Thin wrappers around CMake. Every target first installs the Debian packages the project lists.
.PHONY: deps build run test clean bench

PRESET ?= dev
BUILD_DIR := build/$(PRESET)

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

run: build
	$(BUILD_DIR)/src/window/notebook

test: build
	ctest --preset $(PRESET)

clean:
	rm -rf build

# The benchmark on 10,000, 100,000 and 1,000,000 notes (several minutes; not part of `make test`).
# Generated notebooks are kept in build/bench/notebooks; results go to build/bench/results.csv,
# the plot and the table to docs/performance.png and docs/performance.md.
BENCH_SIZES ?= 10000 100000 1000000
BENCH_RUNS ?= 5
BENCH_DIR := build/bench

bench:
	$(MAKE) build PRESET=dev
	mkdir -p $(BENCH_DIR)
	rm -f $(BENCH_DIR)/results.csv
	for notes in $(BENCH_SIZES); do \
	  build/dev/bench/notebook_bench --notes $$notes --runs $(BENCH_RUNS) \
	    --cache $(BENCH_DIR)/notebooks --append-csv $(BENCH_DIR)/results.csv || exit 1; \
	done
	/usr/bin/python3 bench/plot_results.py $(BENCH_DIR)/results.csv \
	  --plot docs/performance.png --markdown docs/performance.md
