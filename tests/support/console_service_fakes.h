// Recording fakes of the console's desktop services (console_services.h):
// each keeps what it was asked in plain fields and answers what the test
// sets. RecordingServices bundles one of each with a manual clock.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/framework/console_services.h"
#include "tests/support/manual_clock.h"

namespace qv::test {

class RecordingShell : public ShellService {
 public:
  bool Open(const std::string& target) override {
    opened.push_back(target);
    return answer;
  }
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments});
    return answer;
  }
  struct Start {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::vector<std::string> opened;
  std::vector<Start> started;
  bool answer = true;
};

class RecordingClipboard : public ClipboardService {
 public:
  void SetText(std::string_view value) override {
    text = std::string(value);
    ++sets;
  }
  std::string Text() const override { return text; }
  std::string text;
  int sets = 0;
};

class RecordingMessages : public MessageBoxService {
 public:
  MessageResult Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                     MessageIcon icon) override {
    shown.push_back({text, caption, buttons, icon});
    // What the console does while the box is up (the order timer runs in
    // its loop): run once, before the box is answered.
    if (whileShown) std::exchange(whileShown, {})();
    if (answers.empty()) return MessageResult::kOk;
    const MessageResult result = answers.front();
    answers.pop_front();
    return result;
  }
  struct Box {
    std::string text;
    std::string caption;
    MessageButtons buttons;
    MessageIcon icon;
  };
  std::vector<Box> shown;
  std::deque<MessageResult> answers;  // then kOk
  std::function<void()> whileShown;
};

class RecordingFileDialogs : public FileDialogService {
 public:
  std::optional<std::string> OpenFileName(const std::string& caption, const std::string& filter,
                                          const std::string&) override {
    asked.push_back(caption + "|" + filter);
    return openAnswer;
  }
  std::optional<std::string> SaveFileName(const std::string& caption, const std::string& filter,
                                          const std::string&) override {
    asked.push_back(caption + "|" + filter);
    return saveAnswer;
  }
  std::optional<std::string> FolderName(const std::string& caption, const std::string& folder) override {
    asked.push_back(caption + "|" + folder);
    return folderAnswer;
  }
  std::vector<std::string> asked;
  std::optional<std::string> openAnswer;
  std::optional<std::string> saveAnswer;
  std::optional<std::string> folderAnswer;
};

class RecordingColours : public ColourDialogService {
 public:
  std::optional<RichColour> Colour(const RichColour& initial, const std::string& caption) override {
    asked.push_back({initial, caption});
    return answer;
  }
  struct Ask {
    RichColour initial;
    std::string caption;
  };
  std::vector<Ask> asked;
  std::optional<RichColour> answer;  // none: cancelled
};

class RecordingPrinter : public PrintService {
 public:
  bool Print(const PrintJob& job) override {
    jobs.push_back(job);
    return answer;
  }
  std::vector<PrintJob> jobs;  // every job asked for, printed or not
  bool answer = true;          // false: the dialog was cancelled
};

class RecordingTray : public TrayService {
 public:
  void ShowIcon(bool show) override { shown = show && !refuse; }
  bool IconShown() const override { return shown; }
  void SetToolTip(const std::string& text) override { toolTip = text; }
  void ShowBalloon(const std::string& title, const std::string& text, MessageIcon, int) override {
    balloons.push_back(title + "|" + text);
  }
  void SetClickHandler(std::function<void(TrayClick)> handler) override { clicked = std::move(handler); }
  void SetMenu(std::vector<TrayMenuItem> items) override { menu = std::move(items); }
  // A click as the notification area reports it.
  void Click(TrayClick click) {
    if (clicked) clicked(click);
  }
  std::function<void(TrayClick)> clicked;
  std::vector<TrayMenuItem> menu;
  bool shown = false;
  bool refuse = false;  // a notification area that refuses the icon
  std::string toolTip;
  std::vector<std::string> balloons;
};

class RecordingAlerts : public DesktopAlertService {
 public:
  void ShowAlert(const std::string& title, const std::string& text) override { alerts.push_back(title + "|" + text); }
  std::vector<std::string> alerts;
};

struct RecordingServices {
  RecordingShell shell;
  RecordingClipboard clipboard;
  RecordingMessages messages;
  RecordingFileDialogs files;
  RecordingTray tray;
  RecordingAlerts alerts;
  ManualClock clock;
  RecordingColours colours;
  RecordingPrinter printer;

  ConsoleServices Bundle() {
    return {&shell, &clipboard, &messages, &files, &tray, &alerts, &clock, &colours, &printer};
  }
};

}  // namespace qv::test
