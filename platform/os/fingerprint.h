// Stable per-machine numbers for the PC hardware fingerprint, in place of
// the volume serial numbers of the drives C:, D: and E::
//   c  the machine id (/etc/machine-id: 32 hexadecimal digits), its four
//      32-bit words combined by exclusive-or;
//   d  the file-system id of the root folder "/";
//   e  the file-system id of the home folder ($HOME), only when it lies on
//      another file system than "/" (else the drive does not exist).
// A file system that reports the id 0 gives instead the device number of
// the first plain file in its top folder, as the fingerprint asks of a
// drive whose serial number is 0. A number that cannot be had is 0, which
// contributes nothing to the fingerprint.
#pragma once

#include <cstdint>
#include <string>

namespace platform::os {

// The number for drive 'c', 'd' or 'e' (either case); 0 for any other.
uint32_t VolumeSerialNumber(char drive);

// The parts, with the files and folders named, for tests.
uint32_t MachineIdNumber(const std::string& machineIdFile);
uint32_t FileSystemNumber(const std::string& folder);

}  // namespace platform::os
