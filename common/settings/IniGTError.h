#pragma once
// Errors of the settings store that reach its caller.
#include <stdexcept>

namespace virelo {

class EIniGTError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored text that a hexadecimal or floating-point read cannot convert.
class EIniGTConvertError : public EIniGTError {
public:
    using EIniGTError::EIniGTError;
};

// The file cannot be written, or the key, section or value cannot be stored as an INI line.
class EIniGTWriteError : public EIniGTError {
public:
    using EIniGTError::EIniGTError;
};

} // namespace virelo
