// The main dialog: three image slots, each with a tick box, a path field, a
// browse button and an info field; the log field; merge and clear buttons.
// It keeps the slots and the merged length for as long as the tool runs.
#pragma once

#include <cstdint>

#include "DialogServices.h"
#include "imgmerge/ImageMerge.h"
#include "imgmerge/Log.h"
#include "winfw/Dialog.h"

// The controls of one image slot.
struct SlotControls {
  SlotId slot;
  int check;
  int path;
  int browse;
  int info;
};

class CImgmergeDlg : public CDialog {
 public:
  explicit CImgmergeDlg(CWnd *parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  winfw::MessageMap GetMessageMap() const override;

  void OnSysCommand(UINT commandId, LPARAM param);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnIapCheck();
  void OnUserCheck();
  void OnLibCheck();
  void OnIapBrowse();
  void OnUserBrowse();
  void OnLibBrowse();
  void OnMerge();
  void OnClear();

 private:
  void UpdateSlotControls(const SlotControls &slot) const;
  void PickAndConvert(const SlotControls &slot);

  HICON m_hIcon;
  ImageSlots m_slots;
  uint32_t m_mergedLength = 0;

  LocalClock m_clock;
  DebuggerOutput m_debugOutput;
  MessageBoxQuestion m_overwriteQuestion;
  SaveDialogName m_saveName;
  DialogLogWindow m_logWindow{nullptr};
  Log m_log{m_clock, &m_debugOutput, SystemCodePageWidth};
};
