// The settings save under a real kill on Windows: the child is a program of
// its own (save_loop.cpp), ended by TerminateProcess (see
// tests/killed_save.h).

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "settings/settings_file.h"
#include "tests/killed_save.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

// Each start of a process is slow under an emulator: fewer kills than on
// Linux, each one among the child's saves.
constexpr int kKills = 40;
constexpr int kLongestWaitMicroseconds = 20000;
constexpr UINT kTerminated = 99;  // the exit code TerminateProcess gives the child

// A running zelbrin_save_loop, terminated and waited for when it goes.
class SavingChild {
 public:
  SavingChild(const std::string& settings, int first) {
    std::wstring command = L"\"" + std::filesystem::path(ZELBRIN_SAVE_LOOP_EXE).wstring() +
                           L"\" \"" + PathOf(settings).wstring() + L"\" " + std::to_wstring(first);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &process_) != 0;
    if (started_) ::CloseHandle(process_.hThread);
  }
  ~SavingChild() {
    if (!started_) return;
    Terminate();
    ::CloseHandle(process_.hProcess);
  }
  SavingChild(const SavingChild&) = delete;
  SavingChild& operator=(const SavingChild&) = delete;

  bool Started() const { return started_; }
  /// Ends the child where it is, waits for it, and returns its exit code:
  /// kTerminated unless it had ended by itself.
  DWORD Terminate() {
    ::TerminateProcess(process_.hProcess, kTerminated);
    ::WaitForSingleObject(process_.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

TEST(KilledSave, SettingsCfgIsAlwaysTheOldOrTheNewSixLines) {
  CheckKilledSaves(kKills, kLongestWaitMicroseconds,
                   [](const std::string& path, int first, int waitMicroseconds) {
                     const std::string before = ReadFileBytes(path);
                     SavingChild child(path, first);
                     if (!child.Started()) {
                       return ::testing::AssertionFailure()
                              << "cannot start " << ZELBRIN_SAVE_LOOP_EXE;
                     }
                     // Once the file shows the child's first save, the child
                     // is in its loop of saves, where the kill is to fall.
                     const auto deadline =
                         std::chrono::steady_clock::now() + std::chrono::seconds(30);
                     while (ReadFileBytes(path) == before) {
                       if (std::chrono::steady_clock::now() > deadline) {
                         return ::testing::AssertionFailure() << "the child never saved";
                       }
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     }
                     std::this_thread::sleep_for(std::chrono::microseconds(waitMicroseconds));
                     const DWORD code = child.Terminate();
                     if (code == kTerminated) return ::testing::AssertionSuccess();
                     return ::testing::AssertionFailure()
                            << "the saving child ended by itself, exit code " << code;
                   });
}

}  // namespace
}  // namespace zelbrin::test_support
