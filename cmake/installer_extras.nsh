; The program's own steps of its installer and uninstaller: a running copy is closed before its
; files are replaced or removed, the Start-menu entries and the desktop shortcut, and the
; program's entry among the installed programs. An upgrade installs over the copy in place.
!include LogicLib.nsh
!include WinMessages.nsh
!include FileFunc.nsh

!define PELMAROK_WINDOW_CLASS "PelmarokWindow"
!define PELMAROK_START_MENU "$SMPROGRAMS\Pelmarok"
!define PELMAROK_UNINSTALL_ENTRY "Pelmarokのアンインストール.lnk"
!define PELMAROK_DESKTOP_SHORTCUT "$DESKTOP\Pelmarok.lnk"
; Where earlier versions kept the folder and the Start-menu folder the user chose.
!define PELMAROK_EARLIER_KEY "Software\DORVANTIK\Pelmarok"
!define PELMAROK_EARLIER_VENDOR_KEY "Software\DORVANTIK"
; How long a running copy may take to close, its own cancel of a copy included.
!define PELMAROK_CLOSE_PATIENCE_MS 15000
!define PELMAROK_SYNCHRONIZE 0x00100000
!define PELMAROK_WAIT_OBJECT_0 0
!define PELMAROK_SMTO_ABORTIFHUNG 2
; The request the program answers with 1 (Win32Window::closeRequestMessage).
!define PELMAROK_CLOSE_REQUEST "PelmarokCloseRequestedByInstaller"

Var hadDesktopShortcut

Function noteDesktopShortcut
  StrCpy $hadDesktopShortcut 0
  ${If} ${FileExists} "${PELMAROK_DESKTOP_SHORTCUT}"
    StrCpy $hadDesktopShortcut 1
  ${EndIf}
FunctionEnd

; Offered unchecked on a first install, checked where an upgrade finds the shortcut.
Function showDesktopShortcutChoice
  ${If} $hadDesktopShortcut = 1
    SendMessage $mui.FinishPage.ShowReadme ${BM_SETCHECK} ${BST_CHECKED} 0
  ${Else}
    SendMessage $mui.FinishPage.ShowReadme ${BM_SETCHECK} ${BST_UNCHECKED} 0
  ${EndIf}
FunctionEnd

; Unchecked on the last page, the shortcut goes; checked, makeDesktopShortcut makes it.
Function keepDesktopShortcutChoice
  SendMessage $mui.FinishPage.ShowReadme ${BM_GETCHECK} 0 0 $0
  ${If} $0 <> ${BST_CHECKED}
    Delete "${PELMAROK_DESKTOP_SHORTCUT}"
  ${EndIf}
FunctionEnd

Function makeDesktopShortcut
  CreateShortCut "${PELMAROK_DESKTOP_SHORTCUT}" "$INSTDIR\pelmarok.exe"
FunctionEnd

Function startProgram
  Exec '"$INSTDIR\pelmarok.exe"'
FunctionEnd

Function createStartMenuEntries
  CreateDirectory "${PELMAROK_START_MENU}"
  CreateShortCut "${PELMAROK_START_MENU}\Pelmarok.lnk" "$INSTDIR\pelmarok.exe"
  CreateShortCut "${PELMAROK_START_MENU}\${PELMAROK_UNINSTALL_ENTRY}" "$INSTDIR\Uninstall.exe"
  ; A silent upgrade keeps a desktop shortcut that was there, pointing at this copy.
  ${If} $hadDesktopShortcut = 1
  ${AndIf} ${Silent}
    Call makeDesktopShortcut
  ${EndIf}
FunctionEnd

Function registerInstalledProgram
  !define KEY "${PELMAROK_UNINSTALL_KEY}"
  WriteRegStr HKLM "${KEY}" "DisplayName" "Pelmarok"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "DORVANTIK"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\pelmarok.exe"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKLM "${KEY}" "URLInfoAbout" "${PELMAROK_URL}"
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${KEY}" "EstimatedSize" $0
  !undef KEY
FunctionEnd

; What earlier versions kept besides this version's own: their folder's key (and the maker's
; key it leaves empty), an English uninstall entry, and the Start-menu folder they let the user
; name, as recorded in their uninstall entry. Their uninstall entry itself is written anew.
!macro PELMAROK_REMOVE_EARLIER prefix
Function ${prefix}removeEarlierVersionsLeftovers
  ReadRegStr $0 HKLM "${PELMAROK_UNINSTALL_KEY}" "StartMenu"
  ${If} $0 != ""
  ${AndIf} "$SMPROGRAMS\$0" != "${PELMAROK_START_MENU}"
    Delete "$SMPROGRAMS\$0\Pelmarok.lnk"
    Delete "$SMPROGRAMS\$0\${PELMAROK_UNINSTALL_ENTRY}"
    Delete "$SMPROGRAMS\$0\Uninstall.lnk"
    RMDir "$SMPROGRAMS\$0"
  ${EndIf}
  Delete "${PELMAROK_START_MENU}\Uninstall.lnk"
  DeleteRegKey HKLM "${PELMAROK_UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PELMAROK_EARLIER_KEY}"
  DeleteRegKey /ifempty HKLM "${PELMAROK_EARLIER_VENDOR_KEY}"
FunctionEnd
!macroend
!insertmacro PELMAROK_REMOVE_EARLIER ""
!insertmacro PELMAROK_REMOVE_EARLIER "un."

Function un.removeShortcuts
  Delete "${PELMAROK_START_MENU}\Pelmarok.lnk"
  Delete "${PELMAROK_START_MENU}\${PELMAROK_UNINSTALL_ENTRY}"
  RMDir "${PELMAROK_START_MENU}"
  Delete "${PELMAROK_DESKTOP_SHORTCUT}"
FunctionEnd

; Asks each running copy to close (without asking the user, when silent) and waits until its
; process has ended, not only its window: the program cancels a copy under way first, which
; removes its temporary from the card. Refuses, and changes nothing, when a copy is still
; running after the patience given.
!macro PELMAROK_CLOSE_RUNNING prefix
Function ${prefix}closeRunningProgram
  FindWindow $0 "${PELMAROK_WINDOW_CLASS}"
  ${If} $0 = 0
    Return
  ${EndIf}
  ${IfNot} ${Silent}
    MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "Pelmarok が動いています。OK を押すと Pelmarok を閉じて続けます。" IDOK closing
    Abort "Pelmarok が動いているため、中止しました。"
  ${EndIf}
  closing:
  DetailPrint "Pelmarok を閉じています…"
  System::Call "kernel32::GetTickCount() i .r5"
  ${Do}
    FindWindow $0 "${PELMAROK_WINDOW_CLASS}"
    ${If} $0 = 0
      Return
    ${EndIf}
    System::Call "user32::GetWindowThreadProcessId(p r0, *i 0 r1) i"
    System::Call "kernel32::OpenProcess(i ${PELMAROK_SYNCHRONIZE}, i 0, i r1) p .r2"
    ; The program answers at once and closes once a copy under way has cancelled; a copy of an
    ; earlier version, which does not know the request, is sent WM_CLOSE.
    System::Call "user32::RegisterWindowMessageW(w '${PELMAROK_CLOSE_REQUEST}') i .r7"
    System::Call "user32::SendMessageTimeoutW(p r0, i r7, p 0, p 0, i ${PELMAROK_SMTO_ABORTIFHUNG}, i 2000, *p 0 r8) p .r9"
    ${If} $9 = 0
    ${OrIf} $8 <> 1
      System::Call "user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0) i"
    ${EndIf}
    System::Call "kernel32::GetTickCount() i .r6"
    IntOp $6 $6 - $5
    IntOp $6 ${PELMAROK_CLOSE_PATIENCE_MS} - $6
    ${If} $6 <= 0
      ${If} $2 <> 0
        System::Call "kernel32::CloseHandle(p r2)"
      ${EndIf}
      ${Break}
    ${EndIf}
    ${If} $2 <> 0
      System::Call "kernel32::WaitForSingleObject(p r2, i r6) i .r3"
      System::Call "kernel32::CloseHandle(p r2)"
      ${If} $3 <> ${PELMAROK_WAIT_OBJECT_0}
        ${Break}
      ${EndIf}
    ${Else}
      ; A window whose process cannot be opened: its going is all there is to wait for.
      Sleep 100
    ${EndIf}
  ${Loop}
  MessageBox MB_OK|MB_ICONSTOP "Pelmarok を閉じられませんでした。Pelmarok を閉じてから、もう一度お試しください。" /SD IDOK
  Abort "Pelmarok を閉じられなかったため、中止しました。"
FunctionEnd
!macroend
!insertmacro PELMAROK_CLOSE_RUNNING ""
!insertmacro PELMAROK_CLOSE_RUNNING "un."
