// Reading a whole input file named on the command line, with one-sentence
// errors for what users meet: a missing file, a folder, a file far too large.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zul {

// Which files a read takes. Any: a device or a FIFO too, waiting for its
// writer. Regular: only a regular file, and never waiting (a watched file,
// read again while something else goes on, may have become a FIFO).
enum class InputKind { Any, Regular };

// `what` names the expected content in messages ("a song", "a WAV file").
// Throws InputError; files above maxBytes are refused before being read.
std::vector<uint8_t> readInputFile(const std::string& path, const std::string& what, uint64_t maxBytes,
                                   InputKind kind = InputKind::Any);

// A song argument of "-" names standard input; messages call it so.
inline const std::string kStandardInput = "-";
inline const std::string kStandardInputName = "standard input";

// All of standard input, as readInputFile reads a file.
std::vector<uint8_t> readStandardInput(const std::string& what, uint64_t maxBytes);

}  // namespace zul
