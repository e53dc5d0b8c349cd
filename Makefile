# Thin wrappers around CMake. Every target first installs the Debian packages the project lists.
.PHONY: deps build run test sanitized-test package clean lint

PRESET ?= dev
BUILD_DIR := build/$(PRESET)

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

run: build
	$(BUILD_DIR)/src/window/notebook

# The whole suite in the normal build, then again under AddressSanitizer and
# UndefinedBehaviorSanitizer (without the long loops, which the normal build has already run).
test: build
	ctest --preset $(PRESET)
	$(MAKE) --no-print-directory sanitized-test

sanitized-test: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The Debian package `notebook`, written to $(BUILD_DIR)/package/.
package: build
	cpack --config $(BUILD_DIR)/CPackConfig.cmake -B $(BUILD_DIR)/package

clean:
	rm -rf build

# Static checks: the curated clang-tidy set over the program's sources, and formatting.
lint: build
	clang-tidy -p $(BUILD_DIR) --quiet src/*/*.cpp
	clang-format --dry-run --Werror src/*/*.cpp src/*/*.h tests/*/*.cpp tests/*/*.h
