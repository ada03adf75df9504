#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {
class UserDefaults;
}

// The user's format instructions for Smart Fill: one common to every field, and one per field label,
// found again by the label's normalised form. Kept in a settings file of their own, so that a change of
// another setting never rewrites them; main thread only.
class SmartFormatInstructionStore {
public:
    // A store loaded from the user defaults.
    SmartFormatInstructionStore();

    static constexpr const char* storageKey = "vendrigal_smart_format_instructions";
    static constexpr const char* commonStorageKey = "vendrigal_smart_common_format_instruction";
    // Where stored entries that cannot be read are set aside, so that the next save does not lose them.
    static constexpr const char* unreadableStorageKey = "vendrigal_smart_format_instructions_unreadable";
    static constexpr const char* suiteName = "com.vendrigal.Vendrigal.SmartFormatInstructions";

    // The store's settings file; values still in the standard settings file move there on first use.
    static platform::UserDefaults& defaults();

    // The common instruction, trimmed; empty when there is none.
    const QString& commonInstructionValue() const { return commonInstructionValue_; }
    // Each given label (unchanged) with the non-empty instruction stored under its normalised form.
    QMap<QString, QString> instructions(const QStringList& labels) const;
    // Stores the trimmed instruction under the label's normalised form, or removes it when empty.
    void setInstruction(const QString& instruction, const QString& label);
    void setCommonInstruction(const QString& instruction);
    void setInstructions(const QMap<QString, QString>& instructionsByLabel);

    // The label split at white space and line breaks, rejoined with single spaces, in lower case.
    static QString normalizedKey(const QString& label);

private:
    void load();
    void save();

    QMap<QString, QString> instructionsByKey_;
    QString commonInstructionValue_;
};
