# make run   installs what is missing, builds the binary, and renders the example configuration.
# make test  installs what is missing, checks the sources' form, builds, and runs
#            every test twice: a release build and an AddressSanitizer + UBSan build.
JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan
CMAKE_FLAGS ?=
# A suite that hangs fails after this many seconds instead of holding up the run.
TEST_TIMEOUT ?= 600
# make test times each phase into this file and prints the times at its end;
# the phase targets run alone time nothing. TIMED echoes the command it runs.
PHASES ?=
TIMED = bash scripts/timed-phase.sh "$(PHASES)"

.PHONY: deps configure binary kubeserver build run check test test-phases test-release test-asan bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

# The binary alone, for make run.
binary: configure
	cmake --build $(RELEASE) -j $(JOBS) --target tarvexctl

# The binary and the stand-alone test API server, for trying it without a cluster.
kubeserver: configure
	cmake --build $(RELEASE) -j $(JOBS) --target tarvexctl tarvex-kubeserver

build: configure
	cmake --build $(RELEASE) -j $(JOBS)

run: binary
	$(RELEASE)/tarvexctl manifest render examples/cluster_config.json

# Each run names the tests it skipped (a tool not installed, running as root)
# in one line after ctest's summary.
test-release: configure
	@$(TIMED) "release build" cmake --build $(RELEASE) -j $(JOBS)
	@rm -rf $(RELEASE)/skipped-tests
	@$(TIMED) "release suites" ctest --test-dir $(RELEASE) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS); status=$$?; \
	  bash scripts/skipped-tests.sh $(RELEASE); exit $$status

test-asan: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON $(CMAKE_FLAGS)
	@$(TIMED) "sanitizer build" cmake --build $(ASAN) -j $(JOBS)
	@rm -rf $(ASAN)/skipped-tests
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(TIMED) "sanitizer suites" ctest --test-dir $(ASAN) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS); status=$$?; \
	  bash scripts/skipped-tests.sh $(ASAN); exit $$status

# Source checks that need no build: formatting, and the include graph against
# the module table of docs/architecture.md.
check: deps
	@$(TIMED) "source form" bash scripts/check-format.sh
	@$(TIMED) "module table" python3 scripts/check-deps.py

# The phases run in order; their times are printed at the end, also when one fails.
test:
	@rm -f build/phase-times
	@$(MAKE) --no-print-directory test-phases PHASES=$(CURDIR)/build/phase-times; status=$$?; \
	  bash scripts/phase-times.sh build/phase-times; exit $$status

test-phases: check test-release test-asan

bench: build
	bash bench/run.sh $(RELEASE)/tarvexctl

# make install     the binary and its bash, zsh and fish completion files under
#                  PREFIX (default /usr/local), DESTDIR honoured; make uninstall
#                  removes them. Built as the user; sudo only for the copying.
PREFIX ?= /usr/local
DESTDIR ?=
.PHONY: install uninstall

install: binary
	@BINARY=$(RELEASE)/tarvexctl PREFIX=$(PREFIX) DESTDIR=$(DESTDIR) bash scripts/install.sh install

uninstall:
	@PREFIX=$(PREFIX) DESTDIR=$(DESTDIR) bash scripts/install.sh uninstall

clean:
	rm -rf build
