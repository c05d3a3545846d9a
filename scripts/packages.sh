# Sourced by the scripts that install what they need from Debian packages.

# run_as_root COMMAND...: as root, with sudo when not already.
run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages [APT-GET OPTION...] [--] PACKAGE...: installs the packages
# named (nothing when none is), adding the i386 architecture first when one
# of them is an i386 package.
install_packages() {
  local options=()
  while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do
    [ "$1" = -- ] && { shift; break; }
    options+=("$1"); shift
  done
  [ $# -gt 0 ] || return 0
  echo "installing: $*"
  case " $* " in
    *:i386\ *)
      dpkg --print-foreign-architectures | grep -qx i386 || run_as_root dpkg --add-architecture i386 ;;
  esac
  run_as_root apt-get update -qq
  run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "$@" >/dev/null
}
