#pragma once
// The raw transfer format: the file's bytes as stored, then one byte holding their sum modulo 256.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brisel {

inline constexpr size_t kRawDataMax = 524288;

uint8_t RawSum(const std::vector<uint8_t>& data);

enum class TRawLoad { Ok,
                      Missing,
                      TooLarge,
                      ReadFailed };

// Reads the file once, never trusting a size taken earlier: a file that grows past the limit
// while it is read is refused, one that shrinks is sent as read.
TRawLoad LoadRawData(const std::string& path, std::vector<uint8_t>& data);

// Why a file was not sent raw, for the message field: the file's name and the reason.
std::string RawLoadFailText(const std::string& path, TRawLoad result);

} // namespace brisel
