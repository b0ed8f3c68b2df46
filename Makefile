# make run     - set up the machine if needed, build the launcher and its data, and start it
# make test    - set up (with the test-only packages), build everything, run every test, then
#                the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# make install - the launcher, its data, desktop entry, icons, manual page and metadata
#                under $(DESTDIR)$(PREFIX)
# make package - a Debian package of the same, in $(BUILD); ARCH=arm64 (or s390x)
#                cross-builds it in build-ARCH
# make test-arm64, make test-s390x - the cross build for Debian arm64 (the Raspberry
#                Pi's) or s390x (big-endian) against a root of that architecture's
#                packages (made once, in build-ARCH/sysroot), its suite run under
#                qemu-user, and its output compared byte for byte with the native build's
# make build-windows - quib.exe and the tests for Windows x64, built with mingw-w64 in
#                build-windows against the libraries of Debian's source packages
#                (built once, in build-windows/deps); what the build runs runs under Wine
# make package-windows - build-windows/quib-1.3-windows-x64.zip (quib.exe and its data
#                in a folder) and build-windows/quib-1.3-setup.exe, an installer
# make test-windows - its suite under Wine, the installer and the window (under Xvfb)
#                included, against the native build (less WINDOWS_EXCLUDE, below)
# make bench   - build, then run every benchmark against its peer (bench/README.md)
# make screenshots - build, then remake the README's pictures in docs/screens
# make tidy    - clang-tidy's naming rules (.clang-tidy) over every source of the tree
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
# AUTO builds the tests when GoogleTest is installed; the test targets say ON.
TESTS ?= AUTO
# full: the debugging information a developer debugs with; lines (.ci/run,
# which debugs none of its trees): line tables only, for the backtraces.
DEBUG_INFO ?= full
# Compiler warnings are errors in the plain test build (CI runs make test); the
# sanitizers' instrumentation makes GCC warn where nothing is wrong.
WERROR ?= OFF
# alloc_dealloc_mismatch=0: libopenmpt, as Debian builds it, frees with free()
# a block that one of its own loaders took with operator new(nothrow) (seen when
# a module is closed mid-song); the mismatch is inside the library, where ASan
# cannot tell its calls from ours.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:alloc_dealloc_mismatch=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0

ARCH ?= $(shell dpkg --print-architecture)
CROSS_ARCHES = arm64 s390x
# Left to the native suite: the window tests (they skip themselves under
# qemu: the window is the host's); the levels of the 38 whole tunes, a
# property of Music.000 alone (ten minutes under qemu; CrossBuild.SameAsNative
# finds Music.000 and its sound the same); the one sleep of a paced wait, a
# measure of the host's timing that an emulated process on a loaded machine
# misses by milliseconds; likewise the sound device's reads on SDL's dummy
# driver, whose thread under qemu on a loaded machine comes late (8 gaps).
CROSS_EXCLUDE = ^(TuneLevels\.|RealTimeSleep\.|AudioOut\.)

.PHONY: all setup setup-test configure build run install package test test-plain test-sanitized screenshots \
  clean bench fuzz test-realtime build-windows windows-configure package-windows test-windows ci-windows test-windows-own $(addprefix test-,$(CROSS_ARCHES)) \
  $(addprefix cross-suite-,$(CROSS_ARCHES)) $(addprefix cross-configure-,$(CROSS_ARCHES)) cross-native tidy

all: build

setup:
	@scripts/setup

setup-test:
	@scripts/setup --test

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIB_DEBUG_INFO=$(DEBUG_INFO) -DQUIB_TESTS=$(TESTS) -DQUIB_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: the launcher and its data, none of the tests.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target app
	$(BUILD)/quib $(ARGS)

install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target installable
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

ifeq ($(filter $(ARCH),$(CROSS_ARCHES)),)
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target installable
	cd $(BUILD) && cpack -G DEB
else
package: cross-configure-$(ARCH)
	@cmake --build build-$(ARCH) -j $(JOBS) --target installable
	cd build-$(ARCH) && cpack -G DEB
endif

# A cross build in build-ARCH: the cross compilers, the root of ARCH
# packages, and the native build beside it to compare with (configured as
# make test does, so that neither rebuilds the other's way; built once when
# both architectures are made at once, make -j2 test-arm64 test-s390x).
cross-native: TESTS = ON
cross-native: WERROR = ON
cross-native: setup-test configure
	@cmake --build $(BUILD) -j $(JOBS) --target installable

# What a build for another system needs of the native build first; .ci/run,
# which has built it before its stages, says CROSS_NATIVE= so that no stage
# builds in build/ again beside the plain suite's stage.
CROSS_NATIVE ?= cross-native
CROSS_CONFIGURE = $(addprefix cross-configure-,$(CROSS_ARCHES))
$(CROSS_CONFIGURE): cross-configure-%: $(CROSS_NATIVE)
	@scripts/setup --cross $*
	@scripts/sysroot $* build-$*/sysroot
	@cmake -S . -B build-$* -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$*.cmake \
	  -DQUIB_SYSROOT=$(CURDIR)/build-$*/sysroot/root -DQUIB_NATIVE_BUILD=$(CURDIR)/$(BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIB_DEBUG_INFO=$(DEBUG_INFO) -DQUIB_TESTS=ON -DQUIB_WERROR=ON \
	  -DQUIB_BENCH=OFF >/dev/null

test-arm64 test-s390x: test-%: cross-configure-%
	@scripts/cross-suite build-$* $(JOBS) '$(CROSS_EXCLUDE)'

# The build and suite of a cross build configured before (.ci/run configures
# both, then runs them beside the native suites).
$(addprefix cross-suite-,$(CROSS_ARCHES)): cross-suite-%:
	@scripts/cross-suite build-$* $(JOBS) '$(CROSS_EXCLUDE)'

# Windows x64: the libraries from Debian's sources built with mingw-w64
# (scripts/windows-deps, kept while their versions stay the same), and a Wine
# prefix of the build's own, made once, that runs the generators and tests.
WINDOWS_BUILD ?= build-windows
WINDOWS_PREFIX = $(CURDIR)/$(WINDOWS_BUILD)/deps/prefix
WINEPREFIX_DIR = $(CURDIR)/$(WINDOWS_BUILD)/wineprefix
# No Mono or Gecko: nothing here needs .NET or a browser engine, and their
# installers would ask on a screen there is none of.
WINE_ENV = WINEPREFIX=$(WINEPREFIX_DIR) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One Wine server for a whole run of tests, kept 60 s after its last client
# (it would otherwise start and stop with every test). One that a run before
# left waiting is ended first: a second server of a prefix refuses to start.
WINE_SERVER = $(WINE_ENV) wineserver -k 2>/dev/null; $(WINE_ENV) wineserver -w && $(WINE_ENV) wineserver -p60

$(WINEPREFIX_DIR)/system.reg:
	@mkdir -p $(WINEPREFIX_DIR)
	$(WINE_ENV) /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
	$(WINE_ENV) wineserver --wait

windows-configure:
	@scripts/setup --windows
	@scripts/windows-deps $(WINDOWS_BUILD)/deps
	@$(MAKE) --no-print-directory $(WINEPREFIX_DIR)/system.reg
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows-x64.cmake \
	  -DQUIB_WINDOWS_PREFIX=$(WINDOWS_PREFIX) -DQUIB_WINEPREFIX=$(WINEPREFIX_DIR) -DQUIB_NATIVE_BUILD=$(CURDIR)/$(BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIB_DEBUG_INFO=$(DEBUG_INFO) -DQUIB_TESTS=ON -DQUIB_WERROR=ON >/dev/null

build-windows: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)

package-windows: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target app windows_icon
	@cmake --build $(WINDOWS_BUILD) --target package_windows

# The Windows suite under Wine, against the native build beside it (built as
# make test builds it): the headless tests, the installer installing what
# runs as the native build does, the window under Xvfb.
# Left out (bench/README.md, "Windows"): the batch fuzz replays, whose batch
# files that start themselves make some 80 000 file lookups an input, each a
# round trip to the Wine server: two hours of shards under Wine, against
# seconds natively, where the plain, sanitized and qemu suites replay them
# (WINDOWS_EXCLUDE= runs them too).
WINDOWS_EXCLUDE ?= ^Fuzz\.batch\.[0-9]+$$
# With REALTIME_APART=1 (a stage of .ci/run) it leaves to the calm last stage
# what measures real time and what waits on a window (test-windows-own).
WINDOWS_LEFT_OUT = $(WINDOWS_EXCLUDE)$(if $(and $(REALTIME_APART),$(WINDOWS_EXCLUDE)),|)$(if $(REALTIME_APART),^WindowsBuild\.)
# A test whose Wine process dies as it starts (no output at all, 0.01 s:
# once in a clean clone's run, and never again in five runs of the same
# test) is run once more; a test of ours that fails fails again.
test-windows: $(CROSS_NATIVE) package-windows
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	$(WINE_SERVER)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure --repeat until-pass:2 -j $(JOBS) $(if $(REALTIME_APART),-LE realtime) \
	  $(if $(WINDOWS_LEFT_OUT),-E '$(WINDOWS_LEFT_OUT)')

# The Windows build's own tests under Wine (test-windows-own, after the
# package): the installer installs what runs as the native build does, and
# the window opens. .ci/run runs make test-windows REALTIME_APART=1 beside
# the other builds (the package and the headless suite less WINDOWS_EXCLUDE)
# and these, which wait on a window and a Wine desktop, on the calm machine
# at the end; make ci-windows is the package and these alone.
ci-windows: $(CROSS_NATIVE) package-windows
	@$(MAKE) --no-print-directory test-windows-own

# With them, the Windows build's tests that measure real time, which
# make test-windows REALTIME_APART=1 leaves to this calm last stage.
test-windows-own:
	$(WINE_SERVER)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure --no-tests=error -R '^WindowsBuild\.'
	cd $(WINDOWS_BUILD) && ctest --output-on-failure --no-tests=error -L realtime

test: test-plain test-sanitized

# REALTIME_APART=1 (.ci/run): the suites without the tests that measure real
# time (labelled realtime in tests/CMakeLists.txt), which make test-realtime
# then runs in both builds on their own, once the machine is calm.
REALTIME_APART ?=
APART = $(if $(REALTIME_APART),-LE realtime)

test-plain: TESTS = ON
test-plain: WERROR = ON
test-plain: setup-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(APART)

test-sanitized: setup-test
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIB_DEBUG_INFO=$(DEBUG_INFO) -DQUIB_SANITIZE=ON -DQUIB_TESTS=ON -DQUIB_WERROR=OFF \
	  -DQUIB_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) $(APART)

# The real-time tests of the plain and the sanitized builds, made before.
test-realtime:
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -L realtime
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure --no-tests=error -j $(JOBS) -L realtime

screenshots: build
	@scripts/screenshots/make-screens $(BUILD)/quib docs/screens

bench: TESTS = ON
bench: setup-test build
	bench/run_all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(addprefix build-,$(CROSS_ARCHES)) $(WINDOWS_BUILD) $(TIDY_BUILD)

# The compile commands come from a configuration of its own, without the
# tests' precompiled header (GCC's, which clang cannot read); GCC's own
# warning options mean nothing to clang.
TIDY_BUILD ?= build-tidy
tidy: setup-test
	@cmake -S . -B $(TIDY_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIB_TESTS=ON \
	  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
	run-clang-tidy -p $(TIDY_BUILD) -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
	  $(CURDIR)/src/ $(CURDIR)/tools/ $(CURDIR)/tests/ $(CURDIR)/bench/

# make fuzz - build the libFuzzer targets with clang (ASan + UBSan) and run
#             each on its corpus for FUZZ_SECONDS, all at once; fails on any
#             crash, leak or failed check. New inputs go to $(FUZZ_BUILD)/corpus/;
#             crash inputs and logs to $(FUZZ_BUILD)/fuzz-out/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?= $(patsubst tests/fuzz/%_fuzz.cpp,%,$(wildcard tests/fuzz/*_fuzz.cpp))

fuzz: setup-test
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_C_COMPILER=clang -DQUIB_FUZZ=ON -DQUIB_SANITIZE=ON -DQUIB_TESTS=ON -DQUIB_WERROR=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@mkdir -p $(FUZZ_BUILD)/fuzz-out
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(JOBS) -I{} sh -c '\
	  mkdir -p $(FUZZ_BUILD)/corpus/{} && \
	  $(SANITIZER_ENV) $(FUZZ_BUILD)/tests/fuzz/{}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=25 \
	    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/fuzz-out/{}- \
	    $(FUZZ_BUILD)/corpus/{} tests/fuzz/corpus/{} >$(FUZZ_BUILD)/fuzz-out/{}.log 2>&1; \
	  rc=$$?; grep -h "DONE\|stat::number_of_executed_units" $(FUZZ_BUILD)/fuzz-out/{}.log | tr "\n" " " | \
	    sed "s/^/{}: /"; echo; \
	  if [ $$rc -ne 0 ]; then echo "{}: FAILED (exit $$rc), see $(FUZZ_BUILD)/fuzz-out/{}.log"; exit 1; fi'
	@echo "fuzz: every target ran clean for $(FUZZ_SECONDS) s"
