# make run     - set up the machine if needed, build the launcher and its data, and start it
# make test    - set up (with the test-only packages), build everything, run every test, then
#                the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# make install - the launcher, its data, desktop entry, icons, manual page and metadata
#                under $(DESTDIR)$(PREFIX)
# make package - a Debian package of the same, in $(BUILD)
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
# Compiler warnings are errors in the plain test build (CI runs make test); the
# sanitizers' instrumentation makes GCC warn where nothing is wrong.
WERROR ?= OFF
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp

.PHONY: all setup setup-test configure build run install package test test-plain test-sanitized screenshots \
  clean bench fuzz tidy

all: build

setup:
	@scripts/setup

setup-test:
	@scripts/setup --test

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIB_TESTS=$(TESTS) -DQUIB_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: the launcher and its data, none of the tests.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target app
	$(BUILD)/quib $(ARGS)

install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target installable
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target installable
	cd $(BUILD) && cpack -G DEB

test: test-plain test-sanitized

test-plain: TESTS = ON
test-plain: WERROR = ON
test-plain: setup-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitized: setup-test
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIB_SANITIZE=ON -DQUIB_TESTS=ON -DQUIB_WERROR=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

screenshots: build
	@scripts/screenshots/make-screens $(BUILD)/quib docs/screens

bench: TESTS = ON
bench: setup-test build
	bench/run_all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# The compile commands come from the build; GCC's own warning options mean
# nothing to clang.
tidy: TESTS = ON
tidy: setup-test configure
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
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
