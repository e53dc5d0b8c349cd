# Thin wrappers around CMake. Every target first installs the Debian packages the project lists.
.PHONY: deps build run test clean lint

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

# Static checks: the curated clang-tidy set over the program's sources, and formatting.
lint: build
	clang-tidy -p $(BUILD_DIR) --quiet src/*/*.cpp
	clang-format --dry-run --Werror src/*/*.cpp src/*/*.h tests/*/*.cpp tests/*/*.h
