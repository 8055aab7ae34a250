// Where the adapter firmware that a load sends comes from. The firmware in
// protocol/ is a stand-in made for the simulated bench; the real adapters
// run their maker's firmware, which the program does not carry. So:
// - on a simulated bus (the bench, or a scripted test bus) a load sends the
//   stand-in;
// - on any other bus it sends only the maker's firmware, read from files in
//   the program folder and checked before use, and never the stand-in.
// Every firmware load of every edition asks here for what it sends: an
// edition passes its stand-in (which carries the figures the maker's file
// must match) and gets back what to send, or nothing, with the reason in
// Firmware_Problem().
//
// The maker's files:
// - a record table: the table's records as raw bytes, 22 bytes each: length
//   (1 byte), adapter-memory address (4 bytes, little-endian), record type
//   (1 byte, 0), 16 data bytes (unused ones 0); the table ends with a record
//   whose length is 0, and the file ends with it;
// - an image: the image's bytes as the maker supplies them, exactly the
//   size that its descriptor gives. The image is opaque, so its size is
//   what can be checked; its id, version and load address come from the
//   descriptor.
// A file that anyone but its owner may write (group or other write bits),
// or that belongs to another user than the one running the program (or
// root), is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "protocol/adapter_firmware.h"

// True when the USB bus in use is simulated: the stand-ins may go there.
bool Firmware_Bus_Is_Simulated();

// The folder that holds the maker's firmware: the program folder unless a
// test named another ("" returns to the program folder). Naming a folder
// forgets the files read before.
void Firmware_Set_Folder(const std::string& folder);
std::string Firmware_Folder();

// The file name of the maker's image for a descriptor: "yqd-fw-IIII-VVV.bin"
// with the image id and version in hex (e.g. "yqd-fw-C111-157.bin").
std::string Firmware_Image_File_Name(const protocol::FirmwareImageDescriptor& d);

// The record table to send for `standIn` (ended by its length-0 record),
// whose maker's file is `fileName`; `headerAddress`/`headerSize` name
// adapter memory that the table must define (0 size: none). nullptr when
// there is none to send.
const protocol::FirmwareRecord* Firmware_Supply_Table(
    std::span<const protocol::FirmwareRecord> standIn, const std::string& fileName,
    uint32_t headerAddress, int headerSize);
// The descriptor set to send for `standIns`: every descriptor with an image
// gets the maker's bytes. Empty when one of them has none.
std::span<const protocol::FirmwareImageDescriptor> Firmware_Supply_Images(
    std::span<const protocol::FirmwareImageDescriptor> standIns);

// Why the last request had nothing to send; empty after one that had.
std::string Firmware_Problem();

// The programmer's firmware: the nine record tables and the image sets of
// hardware versions 17 and 21.
std::string Firmware_Table_File_Name(protocol::OldFirmwareTableId id);
const protocol::FirmwareRecord* Firmware_Old_Table(protocol::OldFirmwareTableId id);
std::span<const protocol::FirmwareImageDescriptor> Firmware_Flash_Set(int hwVersion);
std::span<const protocol::FirmwareImageDescriptor> Firmware_Ram_Set(int hwVersion);
