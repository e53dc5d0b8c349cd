# Thin wrappers around CMake. Every target first installs the Debian packages the project lists.
.PHONY: deps build run test sanitized-build sanitized-test package clean lint bench fuzz reliability-report

PRESET ?= dev
BUILD_DIR := build/$(PRESET)

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

# Only the program and what it needs, not the tests: the window is up in a fraction of a full build.
run: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --target notebook
	$(BUILD_DIR)/src/window/notebook

# The whole suite in the normal build, and again under AddressSanitizer and
# UndefinedBehaviorSanitizer in a clang build that also holds the fuzz targets, each run there over
# its seed corpus plus a fixed set of generated inputs. Checks that cannot depend on how the program
# is compiled (the documents, the package's files) run in the normal build only. Both are built and
# tested side by side, each suite run as soon as its build ends (tools/test-both-builds.sh).
test: deps
	tools/test-both-builds.sh

sanitized-build: deps
	cmake --preset sanitize
	cmake --build --preset sanitize

sanitized-test: sanitized-build
	ctest --preset sanitize

# The Debian package `notebook`, source and binary, built by dpkg-buildpackage from debian/ into
# build/package/ (the build runs the storage and window tests), then checked with lintian and
# hardening-check and, as root, tested installed with autopkgtest and purged again.
package: deps
	@tools/install-deps.sh tools/debian-packages-package.txt
	tools/build-package.sh

clean:
	rm -rf build

# Static checks: the curated clang-tidy set and formatting over the program, the benchmark, the tests
# and the fuzz targets. clang-tidy reads the compile commands of a tree of its own, configured and
# never built: one command per source file (the other trees compile them in batches), without GCC's
# precompiled headers, which it cannot read, and with the fuzz targets, which only the sanitizer
# build compiles (clang-tidy is clang, and knows their flags).
LINT_SOURCES := $(wildcard src/*/*.cpp src/window/*/*.cpp bench/*.cpp tests/*/*.cpp fuzz/*.cpp)
lint: deps
	cmake --preset dev -B build/lint -DCMAKE_UNITY_BUILD=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
	  -DNOTEBOOK_FUZZ=ON > /dev/null
	printf '%s\n' $(LINT_SOURCES) | xargs -P "$$(nproc)" -n 8 clang-tidy -p build/lint --quiet
	clang-format --dry-run --Werror $(LINT_SOURCES) \
	  $(wildcard src/*/*.h src/window/*/*.h bench/*.h tests/*/*.h fuzz/*.h)

# The benchmark on 10,000, 100,000 and 1,000,000 notes (several minutes; not part of `make test`).
# Generated notebooks are kept in build/bench/notebooks; results go to build/bench/results.csv and
# are published as docs/performance.csv, from which docs/performance.png and docs/performance.md are made.
BENCH_SIZES ?= 10000 100000 1000000
BENCH_RUNS ?= 9
BENCH_DIR := build/bench

bench:
	$(MAKE) build PRESET=dev
	mkdir -p $(BENCH_DIR)
	rm -f $(BENCH_DIR)/results.csv
	for notes in $(BENCH_SIZES); do \
	  build/dev/bench/notebook_bench --notes $$notes --runs $(BENCH_RUNS) \
	    --cache $(BENCH_DIR)/notebooks --append-csv $(BENCH_DIR)/results.csv || exit 1; \
	done
	cp $(BENCH_DIR)/results.csv docs/performance.csv
	/usr/bin/python3 bench/plot_results.py docs/performance.csv \
	  --plot docs/performance.png --markdown docs/performance.md

# Fuzzing: libFuzzer targets for the functions that take outside text, built in the sanitizer build
# (the release's default clang). `make fuzz` runs each for FUZZ_SECONDS and keeps its log in
# build/fuzz/logs; `make test` runs each over its seed corpus plus a fixed number of generated inputs.
# New inputs go to build/fuzz/found.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := utf8_cursor_fuzz text_rules_fuzz fts_query_fuzz note_rows_fuzz other_programs_rules_fuzz

fuzz: deps
	cmake --preset sanitize
	cmake --build --preset sanitize --target $(FUZZ_TARGETS)
	mkdir -p build/fuzz/logs
	for target in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/found/$$target; \
	  build/sanitize/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/ build/fuzz/found/$$target fuzz/corpus/$$target \
	    2> build/fuzz/logs/$$target.log || { tail -30 build/fuzz/logs/$$target.log; exit 1; }; \
	done

# docs/reliability.md from the figures the fault tests (build/dev/figures) and `make fuzz`
# (build/fuzz/logs) wrote on their last run.
reliability-report:
	/usr/bin/python3 tools/reliability_report.py build/dev/figures build/fuzz/logs docs/reliability.md
