# The two commands: `make run` builds and runs the emulator, `make test`
# builds and runs every test (optimised and sanitizer builds).
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all run test bench deps build build-san clean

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

clean:
	rm -rf build build-san
