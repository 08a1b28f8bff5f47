#pragma once
// The board's WMI model type, read through the vendor's probe library and stored in the suite key.

#include <string>

// Loads DrvResource\WmiProbe.dll from the program's folder and stores the model type it reports.
void WriteModelTypeWmi();
// The same with the library at dllPath: writes "Model Type WMI" only when the library opens (1) and
// reports the value of device 0xA0000000 (1). The library stays loaded.
void WriteModelTypeWmiFrom(const std::string& dllPath);
void WriteModelTypeWmiFrom(const std::wstring& dllPath);
