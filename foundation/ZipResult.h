#pragma once
// The result of every zip-reader operation.

using ZipResult = unsigned;
constexpr ZipResult kZipOk = 0;
constexpr ZipResult kZipFileError = 0x200;        // file not found or not creatable; archive unreadable
constexpr ZipResult kZipWriteError = 0x400;       // writing the extracted file failed
constexpr ZipResult kZipNotFound = 0x500;         // entry not found
constexpr ZipResult kZipMoreData = 0x600;         // the buffer is full and the entry has more
constexpr ZipResult kZipLocalHeaderError = 0x700; // the entry's local header could not be read
constexpr ZipResult kZipReadError = 0x800;        // reading the archive failed
constexpr ZipResult kZipWrongPassword = 0x1000;
constexpr ZipResult kZipBadArgument = 0x10000; // null handle, index out of range, unsafe target path
constexpr ZipResult kZipNotReader = 0x80000;
constexpr ZipResult kZipAlreadyOpen = 0x1000000;
constexpr ZipResult kZipDataError = 0x5000000; // the compressed data is damaged
