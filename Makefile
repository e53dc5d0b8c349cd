# Thin wrappers around CMake. Every target first installs the Debian packages the project lists.
.PHONY: deps build run test package clean lint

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

# The Debian package `notebook`, written to $(BUILD_DIR)/package/.
package: build
	cpack --config $(BUILD_DIR)/CPackConfig.cmake -B $(BUILD_DIR)/package

clean:
	rm -rf build

# Static checks: the curated clang-tidy set over the program's sources, and formatting.
lint: build
	clang-tidy -p $(BUILD_DIR) --quiet src/*/*.cpp
	clang-format --dry-run --Werror src/*/*.cpp src/*/*.h tests/*/*.cpp tests/*/*.h
