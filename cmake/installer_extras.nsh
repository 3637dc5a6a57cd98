; Included by the installer's script before its pages: a running program is closed before its
; files are replaced or removed, the uninstaller's Start-menu entry is named in Japanese, and the
; last page offers a desktop shortcut, not made unless asked for.
!include LogicLib.nsh
!include WinMessages.nsh

!define PELMAROK_WINDOW_CLASS "PelmarokWindow"
!define PELMAROK_UNINSTALL_ENTRY "Pelmarokのアンインストール.lnk"

!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "デスクトップにショートカットを作る"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION makeDesktopShortcut

Function makeDesktopShortcut
  CreateShortCut "$DESKTOP\Pelmarok.lnk" "$INSTDIR\pelmarok.exe"
FunctionEnd

Function createUninstallEntry
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\${PELMAROK_UNINSTALL_ENTRY}" "$INSTDIR\Uninstall.exe"
FunctionEnd

Function removeEnglishUninstallEntry
  Delete "$SMPROGRAMS\$STARTMENU_FOLDER\Uninstall.lnk"
FunctionEnd

Function un.removeOurEntries
  Delete "$SMPROGRAMS\$MUI_TEMP\${PELMAROK_UNINSTALL_ENTRY}"
  Delete "$DESKTOP\Pelmarok.lnk"
FunctionEnd

; Asks the running program to close (without asking, when silent) and waits until its file is
; free; refuses, and changes nothing, when it does not close.
!macro PELMAROK_CLOSE_RUNNING prefix
Function ${prefix}closeRunningProgram
  FindWindow $0 "${PELMAROK_WINDOW_CLASS}"
  ${If} $0 != 0
    IfSilent closing
    MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "Pelmarok が動いています。OK を押すと Pelmarok を閉じて続けます。" IDOK closing
    Abort "Pelmarok が動いているため、中止しました。"
  ${EndIf}
  closing:
  StrCpy $1 0
  ${Do}
    FindWindow $0 "${PELMAROK_WINDOW_CLASS}"
    ${If} $0 != 0
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=1000
    ${ElseIf} ${FileExists} "$INSTDIR\pelmarok.exe"
      ClearErrors
      FileOpen $2 "$INSTDIR\pelmarok.exe" a
      ${IfNot} ${Errors}
        FileClose $2
        Return
      ${EndIf}
    ${Else}
      Return
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 150
  MessageBox MB_OK|MB_ICONSTOP "Pelmarok を閉じられませんでした。Pelmarok を閉じてから、もう一度お試しください。" /SD IDOK
  Abort "Pelmarok を閉じられなかったため、中止しました。"
FunctionEnd
!macroend
!insertmacro PELMAROK_CLOSE_RUNNING ""
!insertmacro PELMAROK_CLOSE_RUNNING "un."
