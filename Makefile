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

DEPS_COMMANDS := run handheld bench test cost
.PHONY: all run test bench cost deps $(addprefix deps-,$(DEPS_COMMANDS)) build build-san handheld \
  build-armel clean

all: build

# The Debian packages each command needs (scripts/install-deps.sh lists
# them by command); `make deps` installs those of every command.
deps:
	@bash scripts/install-deps.sh
$(addprefix deps-,$(DEPS_COMMANDS)): deps-%:
	@bash scripts/install-deps.sh $*

# The trees the tests run in require every tool the tests and benchmarks
# use; `make run` configures build/ so that what a missing one would
# build is left out.
build: deps-test
	$(call configure,build,-DCMAKE_BUILD_TYPE=Release -DVLX_TOOLS_REQUIRED=ON)
	@cmake --build build -j $(JOBS)

build-san: deps-test
	$(call configure,build-san,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLX_SANITIZE=ON -DVLX_TOOLS_REQUIRED=ON)
	@cmake --build build-san -j $(JOBS)

# The emulator for the handheld: build-arm/vlx, one static ARMv4T file for
# the GP2X's stock firmware, on its own devices.
handheld: deps-handheld
	$(call configure,build-arm,-DCMAKE_BUILD_TYPE=Release $(GP2X_TOOLCHAIN) -DVLX_SIMULATION=OFF \
	  -DVLX_BUILD_TESTS=OFF -DVLX_BUILD_BENCH=OFF)
	@cmake --build build-arm -j $(JOBS) --target vlx

# The tests built for armel (32 bits, unsigned char), on the simulated
# handheld, run under qemu-arm.
build-armel: deps-test
	$(call configure,build-armel,-DCMAKE_BUILD_TYPE=Release $(ARM_TOOLCHAIN) -DVLX_WINDOW=OFF \
	  -DVLX_BUILD_BENCH=OFF -DVLX_FUZZ=OFF -DVLX_TOOLS_REQUIRED=ON)
	@cmake --build build-armel -j $(JOBS)

# Only the emulator and the cartridge it starts with; the tests and the
# benchmarks are built by `make test` and `make bench`.
run: deps-run
	$(call configure,build,-DCMAKE_BUILD_TYPE=Release -DVLX_TOOLS_REQUIRED=OFF)
	@cmake --build build -j $(JOBS) --target vlx showcase_cartridge
	@bash scripts/run.sh

# Every tree is built and tested even when another fails (a tree that
# did not build is not tested); the end names what failed, and then the
# status is 1. The handheld's program and its system-call layer's test
# program are tested in the armel tree.
test: deps-test
	@failed=""; \
	for tree in build build-san handheld build-armel; do \
	  $(MAKE) --no-print-directory $$tree || failed="$$failed $$tree(build)"; \
	done; \
	cmake --build build-arm -j $(JOBS) --target firmware_layer_check || failed="$$failed build-arm(build)"; \
	for tree in build build-san build-armel; do \
	  case "$$failed" in *" $$tree(build)"*) continue;; esac; \
	  echo "== ctest in $$tree/"; \
	  (cd $$tree && ctest --output-on-failure --no-tests=error -j $(JOBS)) || failed="$$failed $$tree(tests)"; \
	done; \
	if [ -n "$$failed" ]; then echo "make test: failed:$$failed"; exit 1; fi; \
	echo "make test: every tree built and passed"

# Only the benchmark programs (bench/); tools the tests need may be missing.
bench: deps-bench
	$(call configure,build,-DCMAKE_BUILD_TYPE=Release -DVLX_TOOLS_REQUIRED=OFF)
	@cmake --build build -j $(JOBS) --target bench/all
	@bash scripts/bench.sh

# The handheld rows run the measuring build of the shipped program (build-arm)
# under the ARM920T model (build/libarm920.so).
cost: deps-cost build handheld
	@cmake --build build-arm -j $(JOBS) --target vlx_measuring bench68k_driver
	@bash scripts/cost.sh "$(ROW)"

clean:
	rm -rf build build-san build-arm build-armel
