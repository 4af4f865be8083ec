#pragma once
// The value-name lists of the control-table maps (DataList of edList items): one shared string
// per list, its lines separated by LF, line n naming value n.
#include <string>
#include <string_view>

namespace tarvik {

extern const std::string NamesOffOn;
extern const std::string NamesUnlockLock;
extern const std::string NamesStatusReturn;
extern const std::string NamesBaudDX;
extern const std::string NamesBaudMX;
extern const std::string NamesBaudX;
extern const std::string NamesBaudPRO;
extern const std::string NamesBaudPROP;
extern const std::string NamesDriveMode;
extern const std::string NamesControlModeXL;
extern const std::string NamesOperatingModeX;
extern const std::string NamesOperatingModePRO;
extern const std::string NamesExtPortMode;
extern const std::string NamesPinMode;
extern const std::string NamesImuMode;
extern const std::string NamesAxisPlace;
extern const std::string NamesEnableControl;
extern const std::string NamesOffOnStat;
extern const std::string NamesLedMode;
extern const std::string NamesOutputMode;
extern const std::string NamesAccelRange;

// "NamesOffOn" for &NamesOffOn; empty for any other string.
std::string_view ValueListName(const std::string* list);

} // namespace tarvik
