/*
 * Converts a whole fill request to JSON and back, leaving sources and the target context to their
 * own converters. Reading goes in two passes: the first fetches the keys, the second checks and
 * converts the values that need more than one reader call. Each step of the second pass runs only
 * while the reader is still ok, so the first problem found there ends the work and its message is
 * not followed by others.
 */
#include "smartfill/model/SmartFillRequest.h"

#include "common/JsonObjectReader.h"

#include <QJsonArray>

QJsonObject toJson(const SmartFillRequest& request)
{
    QJsonArray sources;
    for (const SmartSource& source : request.sources)
        sources.append(toJson(source));
    QJsonObject instructions;
    for (auto it = request.formatInstructions.cbegin(); it != request.formatInstructions.cend(); ++it)
        instructions.insert(it.key(), it.value());

    QJsonObject json{
        {QStringLiteral("id"), uuidJson(request.id)},
        {QStringLiteral("mode"), rawValue(request.mode)},
        {QStringLiteral("sources"), sources},
        {QStringLiteral("commonFormatInstruction"), request.commonFormatInstruction},
        {QStringLiteral("formatInstructions"), instructions},
        {QStringLiteral("createdAt"), referenceDateJson(request.createdAt)},
    };
    // Written as a full copy of the source, not as a reference into "sources"; neither direction
    // checks that the list also contains it.
    if (request.selectedSource)
        json.insert(QStringLiteral("selectedSource"), toJson(*request.selectedSource));
    if (request.targetContext)
        json.insert(QStringLiteral("targetContext"), toJson(*request.targetContext));
    return json;
}

std::optional<SmartFillRequest> smartFillRequestFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartFillRequest request;
    request.id = reader.uuid(QStringLiteral("id"));
    // Kept as text for now, because turning it into a mode can fail in a way only this function
    // can report.
    const QString mode = reader.string(QStringLiteral("mode"));
    const auto selectedSource = reader.optional(QStringLiteral("selectedSource"));
    const QJsonValue sources = reader.required(QStringLiteral("sources"));
    const auto targetContext = reader.optional(QStringLiteral("targetContext"));
    request.commonFormatInstruction = reader.string(QStringLiteral("commonFormatInstruction"));
    const QJsonValue instructions = reader.required(QStringLiteral("formatInstructions"));
    request.createdAt = reader.date(QStringLiteral("createdAt"));

    // Receives the message of a nested converter, which is then prefixed with the key it came
    // from, as in: key "targetContext": followed by the nested text.
    QString inner;
    if (reader.ok()) {
        // A text such as "Row" is not in the mode table, so it fails with: key "mode" has the
        // unknown value "Row".
        if (const auto known = smartFillModeFromRawValue(mode))
            request.mode = *known;
        else
            reader.fail(QStringLiteral("key \"mode\" has the unknown value \"%1\"").arg(mode));
    }
    if (reader.ok() && selectedSource) {
        request.selectedSource = smartSourceFromJson(*selectedSource, &inner);
        if (!request.selectedSource)
            reader.fail(QStringLiteral("key \"selectedSource\": ") + inner);
    }
    // Needed before the loop, since toArray() turns a value of another type into an empty array
    // and the request would pass as one without sources.
    if (reader.ok() && !sources.isArray())
        reader.fail(QStringLiteral("key \"sources\" is not a list"));
    if (reader.ok()) {
        for (const QJsonValue& item : sources.toArray()) {
            const auto source = smartSourceFromJson(item, &inner);
            if (!source) {
                reader.fail(QStringLiteral("key \"sources\": ") + inner);
                // One bad source rejects the whole request, so the rest of the list is not read.
                break;
            }
            request.sources.append(*source);
        }
    }
    if (reader.ok() && targetContext) {
        request.targetContext = smartFillTargetContextFromJson(*targetContext, &inner);
        if (!request.targetContext)
            reader.fail(QStringLiteral("key \"targetContext\": ") + inner);
    }
    if (reader.ok() && !instructions.isObject())
        reader.fail(QStringLiteral("key \"formatInstructions\" is not an object"));
    if (reader.ok()) {
        // Held in a local so that both iterators belong to the same object; two toObject() calls
        // would give iterators into separate temporaries.
        const QJsonObject map = instructions.toObject();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!it.value().isString()) {
                reader.fail(QStringLiteral("key \"formatInstructions\" holds a value that is not a string"));
                break;
            }
            request.formatInstructions.insert(it.key(), it.value().toString());
        }
    }
    return reader.result(std::move(request), error);
}
