/*
 * Provides file choosing through an in-program browser dialog that lists one folder at a time and
 * can move only between folders of the project. FileBrowser owns its DialogModel, lists entries
 * matching the filter's pattern, and ends with a path after the open or save checks pass.
 * OpenFileDialog and SaveFileDialog prepare the caller's buffer, and RunBrowser copies the chosen
 * path into it. cFileDialog is a framework dialog: its init runs the browser for one of three
 * modes (load stage, load replay, save replay), writes the result to the caller's string and ends
 * the dialog at once.
 */
#include "app/file_dialog.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <vector>

#include "app/dialog_resources.h"
#include "app/hook.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/report_log.h"
#include "persist/project_layout.h"
#include "persist/replay.h"
#include "persist/system_ini.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/text_codec.h"
#include "platform/ui/dialog_host.h"
#include "platform/ui/dialog_model.h"
#include "platform/ui/file_browser.h"

namespace ui = t4::platform::ui;

cFileDialog* cFileDialog::s_lpInstance = nullptr;

namespace {

// Paths must be shorter than this, leaving room for the terminator.
constexpr int PATH_BUFFER = 260;

// Indexed as [mode][1 for English, 0 otherwise].
const char* const TITLES[3][2] = {
    {"ステージファイルの読み込み", "load stage file"},
    {"リプレイファイルの読み込み", "load replay file"},
    {"リプレイファイルの保存", "save replay file"},
};

bool English() { return g_SystemIni.m_nEnglish != 0; }

std::string Format(const char* format, ...) T4_PRINTF(1, 2);
// printf-style formatting into a std::string.
std::string Format(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  FormatStringV(out, format, args);
  va_end(args);
  return out;
}

// The pattern of a filter: its second string.
std::string FilterPattern(const char* filter) {
  if (!filter) return "*";
  // A filter is a description, a NUL, then the pattern: "ReplayFile ( *.rpl4_* )\0*.rpl4_*\0"
  // yields "*.rpl4_*"; an empty pattern yields "*".
  const char* pattern = filter + std::strlen(filter) + 1;
  return *pattern ? std::string(pattern) : std::string("*");
}

// Splits a path at its last separator (a 0x5C trail byte is part of its name): the folder part
// without the separator, and the name. No separator: no folder.
bool SplitAtLastSeparator(const std::string& path, std::string& folder, std::string& name) {
  size_t cut = std::string::npos;
  // Example: data\stg4\a splits into the folder data\stg4 and the name a.
  for (size_t i = 0; i < path.size(); i += t4::platform::IsSjisPairAt(path, i) ? 2 : 1)
    if (path[i] == '\\' || path[i] == '/') cut = i;
  if (cut == std::string::npos) return false;
  folder = path.substr(0, cut);
  name = path.substr(cut + 1);
  return true;
}

// The folder part of a proposed path as a folder of the project ("" its top), or nothing when
// it lies outside the project.
std::optional<std::string> ProjectFolderOf(const std::string& folderPart) {
  // A name right under the root has an empty folder part.
  std::string folder = folderPart.empty() ? std::string(1, '\\') : folderPart;
  // A folder that cannot be made relative counts as outside the project.
  if (!MakeRelativePathStr(folder)) return std::nullopt;
  std::string out;
  std::string part;
  // Drops empty parts and "." and joins the rest with backslashes; a ".." part rejects the whole
  // folder. Example: user_data/./rpl4 gives user_data\rpl4, while a/../b gives nothing.
  auto take = [&]() {
    if (part == "..") return false;
    if (!part.empty() && part != ".") out += out.empty() ? part : "\\" + part;
    part.clear();
    return true;
  };
  for (size_t i = 0; i < folder.size(); ++i) {
    // Both bytes of a Shift-JIS pair are kept together, so a trail byte is never read as a
    // separator.
    if (t4::platform::IsSjisPairAt(folder, i)) {
      part.append(folder, i, 2);
      ++i;
    } else if (folder[i] == '\\' || folder[i] == '/') {
      if (!take()) return std::nullopt;
    } else {
      part.push_back(folder[i]);
    }
  }
  // Takes the part after the last separator.
  if (!take()) return std::nullopt;
  return out;
}

// One run of the browser dialog. The folder, the listed entries and the outcome live here, and the
// model's callbacks call straight back into this object.
class FileBrowser {
 public:
  FileBrowser(bool bSave, const char* folder, const char* title, const char* filter, const char* ext)
      : m_bSave(bSave), m_strPattern(FilterPattern(filter)), m_strExt(ext ? ext : "") {
    m_lpModel = MakeDialogModel(IDD_FILE_BROWSER);
    m_lpModel->SetCaption(title ? title : "");
    if (English()) {
      m_lpModel->SetLanguage(ui::TextLanguage::English);
      m_lpModel->SetText(IDC_BROWSER_NAME_LABEL, "File name:");
    }
    // The OK button reads Save or Open according to the mode and language.
    m_lpModel->SetText(ui::ID_OK, bSave ? (English() ? "Save" : "保存") : (English() ? "Open" : "開く"));
    if (English()) m_lpModel->SetText(ui::ID_CANCEL, "Cancel");
    m_strFolder = ui::TrimFolder(folder ? folder : "");
    std::vector<ui::BrowserEntry> probe;
    // A folder that does not exist yet (no replay saved so far) starts the browser at the top.
    if (!ui::ListFolder(m_strFolder, m_strPattern, probe)) m_strFolder.clear();
  }

  // Runs the browser; the chosen path, or nothing.
  bool Run(const std::string& proposed, std::string& path) {
    // The callbacks act on this object directly; there is no window behind this dialog.
    m_lpModel->OnCommand([this](int id, int code) { OnCommand(id, code); });
    m_lpModel->OnClose([this] { m_bDone = true; });
    m_lpModel->SetKeyFilter([this](int vk, bool down) {
      // Not one of the framework's dialogs: the hook keeps Escape from it.
      return cHook::HookProc(nullptr, m_lpModel->IsComposing(), vk, down);
    });
    // Lists the start folder first; TakeProposedFolder may move to another folder and list again.
    Refresh();
    m_lpModel->SetText(IDC_BROWSER_NAME, TakeProposedFolder(proposed));
    // Saving focuses the name box, opening focuses the list.
    m_lpModel->SetFocus(m_bSave ? IDC_BROWSER_NAME : IDC_BROWSER_LIST);
    const ui::Rect w = m_lpModel->WindowRect();
    m_lpModel->MoveTo((ui::DialogHost::FRAME_W - w.w) / 2, (ui::DialogHost::FRAME_H - w.h) / 2);
    // Runs until OK accepts a name, Cancel is pressed or the dialog is closed.
    ui::RunModalServingMessages(ui::GetDialogHost(), *m_lpModel, [&] { return m_bDone; });
    if (!m_bChosen) return false;
    path = m_strChosen;
    return true;
  }

 private:
  // A proposal given as a path (the replay name is made as a full path) opens the browser in its
  // folder when that folder is one of the project's, and leaves only the name in the name box.
  std::string TakeProposedFolder(const std::string& proposed) {
    std::string folder;
    std::string name;
    // A proposal without a separator is used whole as the name, and the folder stays as it is.
    if (!SplitAtLastSeparator(proposed, folder, name)) return proposed;
    const std::optional<std::string> inProject = ProjectFolderOf(folder);
    std::vector<ui::BrowserEntry> probe;
    // The proposal's folder is used only when it is in the project and can be listed; otherwise
    // only its name is kept.
    if (inProject && ui::ListFolder(*inProject, m_strPattern, probe)) {
      m_strFolder = *inProject;
      Refresh();
    }
    return name;
  }

  void Refresh() {
    // A listing that fails shows an empty list. Folders appear in brackets.
    if (!ui::ListFolder(m_strFolder, m_strPattern, m_Entries)) m_Entries.clear();
    std::vector<std::string> lines;
    for (const ui::BrowserEntry& e : m_Entries) lines.push_back(e.folder ? "[" + e.nameSjis + "]" : e.nameSjis);
    m_lpModel->SetItems(IDC_BROWSER_LIST, std::move(lines));
    m_lpModel->SetText(IDC_BROWSER_FOLDER, m_strFolder.empty() ? std::string(".\\") : ".\\" + m_strFolder + "\\");
  }

  void Enter(const std::string& name) {
    // ".." moves up a level; any other name moves into that subfolder.
    m_strFolder = name == ".." ? ui::ParentFolder(m_strFolder) : ui::EntryPath(m_strFolder, name);
    Refresh();
    m_lpModel->SetFocus(IDC_BROWSER_LIST);
  }

  void OnCommand(int id, int code) {
    // entry is null when nothing is selected or the selection is past the list.
    const int sel = m_lpModel->CurSel(IDC_BROWSER_LIST);
    const ui::BrowserEntry* entry =
        sel >= 0 && static_cast<size_t>(sel) < m_Entries.size() ? &m_Entries[static_cast<size_t>(sel)] : nullptr;
    // A single click copies a file's name into the name box; a click on a folder copies nothing.
    if (id == IDC_BROWSER_LIST && code == ui::LBN_SELCHANGE && entry && !entry->folder)
      m_lpModel->SetText(IDC_BROWSER_NAME, entry->nameSjis);
    if (id == IDC_BROWSER_LIST && code == ui::LBN_DBLCLK && entry) Activate(*entry);
    if (id == ui::ID_OK && code == ui::BN_CLICKED) {
      // OK with the list focused acts on the selected entry, which also enters a folder; otherwise
      // the typed name is used.
      if (m_lpModel->Focus() == IDC_BROWSER_LIST && entry)
        Activate(*entry);
      else
        Accept(m_lpModel->Text(IDC_BROWSER_NAME));
    }
    if (id == ui::ID_CANCEL && code == ui::BN_CLICKED) m_bDone = true;
  }

  void Activate(const ui::BrowserEntry& entry) {
    if (entry.folder)
      Enter(entry.nameSjis);
    else
      Accept(entry.nameSjis);
  }

  void Accept(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return;
    // ".." or the name of an existing subfolder enters it instead of choosing it.
    if (name == ".." || (ui::IsPlainFileName(name) && t4::platform::IsDirectory(ui::EntryPath(m_strFolder, name)))) {
      Enter(name);
      return;
    }
    // A listed name may be the stand-in of a name Shift-JIS cannot spell ('?' for what it lacks):
    // it opens that entry, though no such name can be typed.
    const bool listed = std::any_of(m_Entries.begin(), m_Entries.end(),
                                    [&](const ui::BrowserEntry& e) { return !e.folder && e.nameSjis == name; });
    // A name that is not a plain file name is refused unless it is a listed file.
    if (!listed && !ui::IsPlainFileName(name)) {
      ShowMessageBox(English() ? "The file name is not valid." : "ファイル名が正しくありません。", Caption(), MB_OK);
      return;
    }
    // When saving, a name without a dot gets the extension: run1 with extension abc becomes
    // run1.abc.
    if (m_bSave && name.find('.') == std::string::npos && !m_strExt.empty()) name += "." + m_strExt;
    const std::string path = ui::EntryPath(m_strFolder, name);
    // Refuses paths that would not fit PATH_BUFFER with their terminator.
    if (path.size() >= PATH_BUFFER) {
      ShowMessageBox(English() ? "The file name is too long." : "ファイル名が長すぎます。", Caption(), MB_OK);
      return;
    }
    // A folder of that name does not count as an existing file.
    const bool exists = t4::platform::FileExists(path) && !t4::platform::IsDirectory(path);
    if (!m_bSave && !exists) {
      const std::string text =
          Format(English() ? "%s\nFile not found." : "%s\nファイルが見つかりません。", name.c_str());
      ShowMessageBox(text.c_str(), Caption(), MB_OK);
      return;
    }
    if (m_bSave && exists) {
      const std::string text = Format(
          English() ? "%s already exists.\nDo you want to replace it?" : "%s は既に存在します。\n上書きしますか？",
          name.c_str());
      // Answering No keeps the browser open.
      if (ShowMessageBox(text.c_str(), Caption(), MB_YESNO) != IDYES) return;
    }
    m_strChosen = path;
    m_bChosen = true;
    m_bDone = true;
  }

  // The pointer stays valid only while the model and its caption are unchanged.
  const char* Caption() const { return m_lpModel->Caption().c_str(); }

  bool m_bSave;
  std::string m_strPattern;
  std::string m_strExt;
  std::string m_strFolder;
  std::vector<ui::BrowserEntry> m_Entries;
  std::unique_ptr<ui::DialogModel> m_lpModel;
  bool m_bDone = false;
  bool m_bChosen = false;
  std::string m_strChosen;
};

bool RunBrowser(bool bSave, char* buffer, int nSize, const char* folder, const char* title, const char* filter,
                const char* ext) {
  FileBrowser browser(bSave, folder, title, filter, ext);
  std::string path;
  // Saving proposes the buffer's current text; opening proposes nothing.
  if (!browser.Run(bSave ? std::string(buffer) : std::string(), path)) return false;
  // A path too long for the caller's buffer counts as no choice, and the buffer is left as it was.
  if (static_cast<int>(path.size()) >= nSize) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

bool OpenFileDialog(HWND, char* buffer, int nSize, const char* folder, const char* title, const char* filter,
                    const char* ext) {
  // Zeroing first means a cancel leaves an empty string.
  if (!buffer || nSize <= 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(nSize));
  return RunBrowser(false, buffer, nSize, folder, title, filter, ext);
}

bool SaveFileDialog(HWND, char* buffer, const char* folder, const char* title, const char* filter, const char* ext,
                    bool bKeep) {
  if (!buffer) return false;
  // The buffer is taken to hold PATH_BUFFER bytes; with bKeep its text is kept as the proposed
  // name.
  if (!bKeep) std::memset(buffer, 0, PATH_BUFFER);
  // Forces a terminator, so RunBrowser's string never reads past the buffer.
  buffer[PATH_BUFFER - 1] = '\0';
  return RunBrowser(true, buffer, PATH_BUFFER, folder, title, filter, ext);
}

cFileDialog::cFileDialog(std::string* lpPath, int32_t nMode) : m_lpPath(lpPath), m_nMode(nMode) {
  SetTemplate(IDD_FILE_SELECT, static_cast<cWnd*>(nullptr), nullptr);
  m_bTemplate = 1;
  s_lpInstance = this;
  SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, 0);
}

cFileDialog::~cFileDialog() {
  if (s_lpInstance == this) s_lpInstance = nullptr;
}

int cFileDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  UpdateCtrls();
  // A mode outside 0..2 is treated as 0.
  const int mode = m_nMode >= 0 && m_nMode <= 2 ? m_nMode : 0;
  const char* title = TITLES[mode][English() ? 1 : 0];
  char buffer[PATH_BUFFER] = {};
  bool ok = false;
  if (mode == FILE_MODE_LOAD_STAGE) {
    // The embedded NULs split the filter into its description and pattern.
    static const char filter[] = "StageFile ( *.stg4_*;*.rpl4_* )\0*.stg4_*;*.rpl4_*\0";
    ok = OpenFileDialog(m_hWnd, buffer, PATH_BUFFER, "data\\stg4\\", title, filter, "stg4_*;rpl4_*");
  } else if (mode == FILE_MODE_LOAD_REPLAY) {
    static const char filter[] = "ReplayFile ( *.rpl4_* )\0*.rpl4_*\0";
    ok = OpenFileDialog(m_hWnd, buffer, PATH_BUFFER, "user_data\\rpl4", title, filter, "rpl4_*");
  } else {
    // The save filter is built at run time: the string holds the NULs, and FilterPattern reads
    // past the first one through c_str.
    const std::string ext = ReplayExtension();
    const std::string description = Format("ReplayFile ( *.%s )", ext.c_str());
    const std::string pattern = Format("*.%s", ext.c_str());
    std::string filter = description;
    filter.push_back('\0');
    filter += pattern;
    filter.push_back('\0');
    // At most PATH_BUFFER - 1 bytes are copied into the zeroed buffer, so it stays terminated.
    if (m_lpPath) std::memcpy(buffer, m_lpPath->c_str(), std::min<size_t>(m_lpPath->size(), PATH_BUFFER - 1));
    ok = SaveFileDialog(m_hWnd, buffer, REPLAY_FOLDER, title, filter.c_str(), ext.c_str(), true);
  }
  // After a cancel this is empty in the load modes and the unchanged proposal in the save mode.
  if (m_lpPath) *m_lpPath = buffer;
  // Ending inside init works because DoModal sets m_hWnd before sending WM_INITDIALOG; the dialog
  // closes without ever waiting for input.
  End(ok ? 1 : 0);
  return 0;
}
