# Sourced by the README's commands: installs the Debian packages that the
# project needs, only when one is missing.
YQD_PACKAGES=(
  g++ cmake ninja-build pkg-config   # the build
  libgtest-dev libbenchmark-dev      # tests and benchmarks
  libusb-1.0-0-dev                   # real adapters
  qt6-base-dev                       # real dialog windows
  clang libclang-rt-14-dev           # fuzz targets of the code-file readers
  srecord                            # an independent code-file tool for tests
  sdcc                               # an independent compiler makes the test program
)

yqd_install_deps() {
  local missing=()
  for p in "${YQD_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
