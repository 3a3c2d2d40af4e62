# `make run` builds the emulator and the showcase cartridge and runs them;
# `make test` builds and runs every test; `make bench` times the bench
# programs; `make cost` counts host instructions per unit of emulated work
# with valgrind, and the showcase's ARM instructions and estimated cycles
# on the handheld's cores. The build trees:
#   build/        optimised, with the simulated handheld: run, tests, benchmarks
#   build-san/    the tests under AddressSanitizer and UBSan, and the fuzz targets
#   build-arm/    `make handheld`: the emulator for the handheld itself
#   build-armel/  the tests built for armel, run under qemu-arm
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ROW ?=

ARM_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/arm-linux-gnueabi.cmake
GP2X_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/gp2x.cmake

# $(call configure,<tree>,<flags>): configures a build tree. A tree
# configured for another source folder (the checkout was moved or copied)
# is configured afresh.
define configure
@cached=$$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' $(1)/CMakeCache.txt 2>/dev/null); \
if [ -n "$$cached" ] && [ "$$(realpath -m "$$cached")" != "$$(realpath .)" ]; then \
  echo "make: $(1)/ was configured for $$cached; configuring it afresh for $(CURDIR)"; \
  rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; \
fi
@cmake -S . -B $(1) -G Ninja $(2) $(CMAKE_FLAGS) >/dev/null
endef

.PHONY: all run test bench cost deps build build-san handheld build-armel clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	$(call configure,build,-DCMAKE_BUILD_TYPE=Release)
	@cmake --build build -j $(JOBS)

build-san: deps
	$(call configure,build-san,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLX_SANITIZE=ON)
	@cmake --build build-san -j $(JOBS)

# The emulator for the handheld: build-arm/vlx, one static ARMv4T file for
# the GP2X's stock firmware, on its own devices.
handheld: deps
	$(call configure,build-arm,-DCMAKE_BUILD_TYPE=Release $(GP2X_TOOLCHAIN) -DVLX_SIMULATION=OFF \
	  -DVLX_BUILD_TESTS=OFF -DVLX_BUILD_BENCH=OFF)
	@cmake --build build-arm -j $(JOBS) --target vlx

# The tests built for armel (32 bits, unsigned char), on the simulated
# handheld, run under qemu-arm.
build-armel: deps
	$(call configure,build-armel,-DCMAKE_BUILD_TYPE=Release $(ARM_TOOLCHAIN) -DVLX_WINDOW=OFF \
	  -DVLX_BUILD_BENCH=OFF -DVLX_FUZZ=OFF)
	@cmake --build build-armel -j $(JOBS)

# Only the emulator and the cartridge it starts with; the tests and the
# benchmarks are built by `make test` and `make bench`.
run: deps
	$(call configure,build,-DCMAKE_BUILD_TYPE=Release)
	@cmake --build build -j $(JOBS) --target vlx showcase_cartridge
	@bash scripts/run.sh

test: build build-san handheld build-armel
	@cmake --build build-arm -j $(JOBS) --target firmware_layer_check
	@cd build && ctest --output-on-failure -j $(JOBS)
	@cd build-san && ctest --output-on-failure -j $(JOBS)
	@cd build-armel && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash scripts/bench.sh

# The handheld rows run the measuring build of the shipped program (build-arm)
# under the ARM920T model (build/libarm920.so).
cost: build handheld
	@cmake --build build-arm -j $(JOBS) --target vlx_measuring bench68k_driver
	@bash scripts/cost.sh "$(ROW)"

clean:
	rm -rf build build-san build-arm build-armel
