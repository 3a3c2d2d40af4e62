# `make run` builds and runs the emulator, `make test`
# builds and runs every test (optimised and sanitizer builds). `make bench`
# times the bench programs; `make cost` counts host instructions per unit of
# emulated work with valgrind.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ROW ?=

.PHONY: all run test bench cost deps build build-san clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

build-san: deps
	@cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLX_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-san -j $(JOBS)

run: build
	@bash scripts/run.sh

test: build build-san
	@cd build && ctest --output-on-failure -j $(JOBS)
	@cd build-san && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash scripts/bench.sh

cost: build
	@bash scripts/cost.sh "$(ROW)"

clean:
	rm -rf build build-san
