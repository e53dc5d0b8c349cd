# Thin wrappers around CMake. Every target first installs the Debian packages the project lists.
.PHONY: deps build run test clean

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
