# make run   installs what is missing, builds the binary, and renders the example configuration.
# make test  installs what is missing, checks the sources' form, builds, and runs
#            every test twice: a release build and an AddressSanitizer + UBSan build.
JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan
CMAKE_FLAGS ?=
# A suite that hangs fails after this many seconds instead of holding up the run.
TEST_TIMEOUT ?= 600

.PHONY: deps configure binary kubeserver build run check test test-release test-asan bench clean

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
test-release: build
	@rm -rf $(RELEASE)/skipped-tests
	@ctest --test-dir $(RELEASE) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS); status=$$?; \
	  bash scripts/skipped-tests.sh $(RELEASE); exit $$status

test-asan: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)
	@rm -rf $(ASAN)/skipped-tests
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS); status=$$?; \
	  bash scripts/skipped-tests.sh $(ASAN); exit $$status

# Source checks that need no build: formatting, and the include graph against
# the module table of docs/architecture.md.
check: deps
	bash scripts/check-format.sh
	python3 scripts/check-deps.py

test: check test-release test-asan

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
