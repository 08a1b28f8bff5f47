#pragma once
// Windows Installer runs one installation at a time on the machine and holds its global mutex
// "Global\_MSIExecute" meanwhile; an application setup that runs Windows Installer inside fails with 1618
// while another installation holds it. Each application's setup program is therefore started only once the
// mutex is free, waiting at most /msiwait= seconds, and one that still ends with 1618 is started again.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/CommandLine.h"
#include "engine/SetupOperation.h"

// ERROR_INSTALL_ALREADY_RUNNING: another installation is in progress.
inline constexpr DWORD kExitInstallInProgress = 1618;
// How often a setup that ended with 1618 is started again.
inline constexpr int kInstallInProgressRetries = 2;

// The wait for the setups of this process (from /msiwait=); set once at start, before any run.
void SetMsiWaitSeconds(uint32_t seconds);
uint32_t MsiWaitSeconds();

// Waits (through the clock) while another installation holds Windows Installer's mutex, at most the
// /msiwait= time, logging when the wait starts and ends; false when it is still held then. forWhat names
// the setup program in the log.
[[nodiscard]] bool WaitForWindowsInstaller(const std::wstring& forWhat);

// Starts an application's setup program through run (which returns its result and sets the program's exit
// code) once Windows Installer is free; a run that ends with 1618 is made again, once the mutex is free, at
// most kInstallInProgressRetries times. kSetupInstallerBusy when the wait ran out or the last run still
// ended with 1618 (the log says which); otherwise run's result.
[[nodiscard]] SetupResult RunWhenWindowsInstallerIsFree(const std::wstring& program,
                                                        const std::function<SetupResult(DWORD& exitCode)>& run);
