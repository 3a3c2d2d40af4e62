# `make run` builds and runs the emulator, `make test`
# builds and runs every test (optimised and sanitizer builds). `make bench`
# times the bench programs; `make cost` counts host instructions per unit of
# emulated work with valgrind, and the showcase's ARM instructions on the
# handheld's two cores.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ROW ?=

ARM_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/arm-linux-gnueabi.cmake
GP2X_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/gp2x.cmake

.PHONY: all run test bench cost deps build build-san handheld build-armel clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

build-san: deps
	@cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLX_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-san -j $(JOBS)

# The emulator for the handheld: build-arm/vlx, one static ARMv4T file for
# the GP2X's stock firmware, on its own devices.
handheld: deps
	@cmake -S . -B build-arm -G Ninja -DCMAKE_BUILD_TYPE=Release $(GP2X_TOOLCHAIN) -DVLX_SIMULATION=OFF \
	  -DVLX_BUILD_TESTS=OFF -DVLX_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-arm -j $(JOBS) --target vlx

# The tests built for armel (32 bits, unsigned char), on the simulated
# handheld, run under qemu-arm.
build-armel: deps
	@cmake -S . -B build-armel -G Ninja -DCMAKE_BUILD_TYPE=Release $(ARM_TOOLCHAIN) -DVLX_WINDOW=OFF \
	  -DVLX_BUILD_BENCH=OFF -DVLX_FUZZ=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-armel -j $(JOBS)

run: build
	@bash scripts/run.sh

test: build build-san handheld build-armel
	@cmake --build build-arm -j $(JOBS) --target firmware_layer_check
	@cd build && ctest --output-on-failure -j $(JOBS)
	@cd build-san && ctest --output-on-failure -j $(JOBS)
	@cd build-armel && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash scripts/bench.sh

cost: build build-armel
	@bash scripts/cost.sh "$(ROW)"

clean:
	rm -rf build build-san build-arm build-armel
