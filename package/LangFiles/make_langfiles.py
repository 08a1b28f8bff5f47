#!/usr/bin/env python3
"""Writes the setup program's language files into this folder.

VnMultiLang.ini (plain ASCII) maps language identifiers to language names; <Name>\\<Name>.ini holds
the texts of one language, stored as UTF-16LE with a byte-order mark. Every language carries every key
the setup program looks up. A value that must keep a trailing blank is written in double quotes (the
system's INI reader drops the quotes and keeps the blank).

Run it after editing a text: python3 make_langfiles.py
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Key of the index -> language name. Four digits: the full identifier; two digits: the primary
# language, for every region of that language.
LANGUAGES = [
    ("0409", "English"), ("09", "English"),
    ("0407", "German"), ("07", "German"),
    ("0419", "Russian"), ("19", "Russian"),
]

KEYS = [
    "RebootingRequestMessage", "Warning",
    "Application", "State", "Size", "Package Version", "Installed Version",
    "Close", "Minimize", "Clear All", "Select All", "Install", "Uninstall", "Leave", "DestFolder",
    "Select the application:", "InstallDescription", "UninstallDescription",
    "Repair", "RepairDescription", "RepairFinish",
    "Destination folder:", "Requirement space:", "Available space:",
    "Installed", "none", "Installing...", "Installing", "Uninstalling", "Uninstalled", "Uninstalling...",
    "Preparing...", "Complete",
    "InstallFinish", "UninstallFinish", "MissionComplete",
    "InstallFailed", "UninstallFailed", "InstallFinishFailed", "UninstallFinishFailed",
    "FinishFailedMore",
    "RebootTips1", "RebootTips2", "RebootTitle",
    "Error", "TryAgainMessage",
    "OK", "Cancel", "YES", "NO",
]

TEXTS = {
    "English": {
        "RebootingRequestMessage": "Windows must be restarted to finish the previous setup. "
                                   "Please restart Windows before you run setup again.",
        "Warning": "Warning",
        "Application": "Application",
        "State": "State",
        "Size": "Size",
        "Package Version": "Package Version",
        "Installed Version": "Installed Version",
        "Close": "Close",
        "Minimize": "Minimize",
        "Clear All": "Clear All",
        "Select All": "Select All",
        "Install": "Install",
        "Uninstall": "Uninstall",
        "Leave": "Leave",
        "DestFolder": "Choose the destination folder",
        "Select the application:": "Select the applications:",
        "InstallDescription": "Setup will install the selected Orvo Suite III applications on this computer. "
                              "Check the applications you want, choose the destination folder and click Install.",
        "UninstallDescription": "Setup will remove the selected Orvo Suite III applications from this computer. "
                                "When all applications are selected, the whole suite is removed. "
                                "Click Uninstall to start.",
        "Repair": "Repair",
        "RepairDescription": "Setup will install the checked Orvo Suite III applications again from this package "
                             "and renew the suite's shortcuts and uninstall entry. Click Repair to start.",
        "RepairFinish": "The installed applications have been repaired.",
        "Destination folder:": "Destination folder:",
        "Requirement space:": "Space required:",
        "Available space:": "Space available:",
        "Installed": "Installed",
        "none": "Not installed",
        "Installing...": "Installing...",
        "Installing": "Installing",
        "Uninstalling": "Uninstalling",
        "Uninstalled": "Uninstalled",
        "Uninstalling...": '"Uninstalling "',
        "Preparing...": "Preparing...",
        "Complete": "Complete",
        "InstallFinish": "The selected applications have been installed.",
        "UninstallFinish": "The selected applications have been uninstalled.",
        "MissionComplete": "Setup Finished",
        "InstallFailed": "Install failed",
        "UninstallFailed": "Uninstall failed",
        "InstallFinishFailed": "These applications could not be installed:",
        "UninstallFinishFailed": "These applications could not be uninstalled:",
        "FinishFailedMore": "and %d more (the log names them)",
        "RebootTips1": "Windows must be restarted for the changes to take effect.",
        "RebootTips2": "Do you want to restart Windows now?",
        "RebootTitle": "Restart Windows",
        "Error": "Error",
        "TryAgainMessage": "Some Orvo Suite III programs could not be closed. "
                           "Please close them and start setup again.",
        "OK": "OK",
        "Cancel": "Cancel",
        "YES": "Yes",
        "NO": "No",
    },
    "German": {
        "RebootingRequestMessage": "Windows muss neu gestartet werden, um die vorherige Installation abzuschließen. "
                                   "Bitte starten Sie Windows neu, bevor Sie das Setup erneut ausführen.",
        "Warning": "Warnung",
        "Application": "Anwendung",
        "State": "Status",
        "Size": "Größe",
        "Package Version": "Paketversion",
        "Installed Version": "Installierte Version",
        "Close": "Schließen",
        "Minimize": "Minimieren",
        "Clear All": "Alle abwählen",
        "Select All": "Alle auswählen",
        "Install": "Installieren",
        "Uninstall": "Entfernen",
        "Leave": "Beenden",
        "DestFolder": "Zielordner auswählen",
        "Select the application:": "Wählen Sie die Anwendungen aus:",
        "InstallDescription": "Das Setup installiert die ausgewählten Anwendungen der Orvo Suite III auf diesem "
                              "Computer. Wählen Sie die gewünschten Anwendungen und den Zielordner aus und "
                              "klicken Sie auf Installieren.",
        "UninstallDescription": "Das Setup entfernt die ausgewählten Anwendungen der Orvo Suite III von diesem "
                                "Computer. Sind alle Anwendungen ausgewählt, wird die gesamte Suite entfernt. "
                                "Klicken Sie auf Entfernen, um zu beginnen.",
        "Repair": "Reparieren",
        "RepairDescription": "Das Setup installiert die markierten Anwendungen der Orvo Suite III erneut aus diesem "
                             "Paket und erneuert Verknüpfungen und Deinstallationseintrag. Klicken Sie auf Reparieren.",
        "RepairFinish": "Die installierten Anwendungen wurden repariert.",
        "Destination folder:": "Zielordner:",
        "Requirement space:": "Benötigter Speicherplatz:",
        "Available space:": "Verfügbarer Speicherplatz:",
        "Installed": "Installiert",
        "none": "Nicht installiert",
        "Installing...": "Wird installiert...",
        "Installing": "Installiere",
        "Uninstalling": "Wird entfernt",
        "Uninstalled": "Entfernt",
        "Uninstalling...": '"Entferne "',
        "Preparing...": "Vorbereitung...",
        "Complete": "Fertig",
        "InstallFinish": "Die ausgewählten Anwendungen wurden installiert.",
        "UninstallFinish": "Die ausgewählten Anwendungen wurden entfernt.",
        "MissionComplete": "Setup abgeschlossen",
        "InstallFailed": "Installation fehlgeschlagen",
        "UninstallFailed": "Entfernen fehlgeschlagen",
        "InstallFinishFailed": "Diese Anwendungen konnten nicht installiert werden:",
        "UninstallFinishFailed": "Diese Anwendungen konnten nicht entfernt werden:",
        "FinishFailedMore": "und %d weitere (das Protokoll nennt sie)",
        "RebootTips1": "Windows muss neu gestartet werden, damit die Änderungen wirksam werden.",
        "RebootTips2": "Möchten Sie Windows jetzt neu starten?",
        "RebootTitle": "Windows neu starten",
        "Error": "Fehler",
        "TryAgainMessage": "Einige Programme der Orvo Suite III konnten nicht beendet werden. "
                           "Bitte schließen Sie diese Programme und starten Sie das Setup erneut.",
        "OK": "OK",
        "Cancel": "Abbrechen",
        "YES": "Ja",
        "NO": "Nein",
    },
    "Russian": {
        "RebootingRequestMessage": "Чтобы завершить предыдущую установку, необходимо перезагрузить Windows. "
                                   "Перезагрузите Windows, прежде чем снова запускать установку.",
        "Warning": "Предупреждение",
        "Application": "Приложение",
        "State": "Состояние",
        "Size": "Размер",
        "Package Version": "Версия пакета",
        "Installed Version": "Установленная версия",
        "Close": "Закрыть",
        "Minimize": "Свернуть",
        "Clear All": "Снять все",
        "Select All": "Выбрать все",
        "Install": "Установить",
        "Uninstall": "Удалить",
        "Leave": "Выход",
        "DestFolder": "Выбрать папку установки",
        "Select the application:": "Выберите приложения:",
        "InstallDescription": "Программа установит выбранные приложения Orvo Suite III на этот компьютер. "
                              "Отметьте нужные приложения, выберите папку установки и нажмите «Установить».",
        "UninstallDescription": "Программа удалит выбранные приложения Orvo Suite III с этого компьютера. "
                                "Если выбраны все приложения, пакет будет удалён полностью. "
                                "Нажмите «Удалить», чтобы начать.",
        "Repair": "Восстановить",
        "RepairDescription": "Программа установки заново установит отмеченные приложения Orvo Suite III из этого "
                             "пакета и обновит ярлыки и запись удаления. Нажмите «Восстановить».",
        "RepairFinish": "Установленные приложения восстановлены.",
        "Destination folder:": "Папка установки:",
        "Requirement space:": "Требуется места:",
        "Available space:": "Доступно места:",
        "Installed": "Установлено",
        "none": "Не установлено",
        "Installing...": "Установка...",
        "Installing": "Установка",
        "Uninstalling": "Удаление",
        "Uninstalled": "Удалено",
        "Uninstalling...": '"Удаление "',
        "Preparing...": "Подготовка...",
        "Complete": "Готово",
        "InstallFinish": "Выбранные приложения установлены.",
        "UninstallFinish": "Выбранные приложения удалены.",
        "MissionComplete": "Установка завершена",
        "InstallFailed": "Ошибка установки",
        "UninstallFailed": "Ошибка удаления",
        "InstallFinishFailed": "Не удалось установить эти приложения:",
        "UninstallFinishFailed": "Не удалось удалить эти приложения:",
        "FinishFailedMore": "и ещё %d (они названы в журнале)",
        "RebootTips1": "Чтобы изменения вступили в силу, необходимо перезагрузить Windows.",
        "RebootTips2": "Перезагрузить компьютер сейчас?",
        "RebootTitle": "Перезагрузка",
        "Error": "Ошибка",
        "TryAgainMessage": "Не удалось закрыть некоторые программы Orvo Suite III. "
                           "Закройте их и запустите установку снова.",
        "OK": "ОК",
        "Cancel": "Отмена",
        "YES": "Да",
        "NO": "Нет",
    },
}


def write_index():
    lines = ["[Languages]"] + [f"{key}={name}" for key, name in LANGUAGES]
    with open(os.path.join(HERE, "VnMultiLang.ini"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def write_language(name, texts):
    missing = [k for k in KEYS if k not in texts]
    extra = [k for k in texts if k not in KEYS]
    if missing or extra:
        raise SystemExit(f"{name}: missing {missing}, unknown {extra}")
    lines = ["[Translations]"] + [f"{key}={texts[key]}" for key in KEYS]
    folder = os.path.join(HERE, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".ini"), "wb") as f:
        f.write(b"\xff\xfe" + ("\r\n".join(lines) + "\r\n").encode("utf-16-le"))


def main():
    write_index()
    for name, texts in TEXTS.items():
        write_language(name, texts)


if __name__ == "__main__":
    main()
