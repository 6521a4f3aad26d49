#pragma once

#include "providers/AIServiceError.h"

#include <QString>

#include <variant>

// The outcome of one prompt: the generated text, or why there is none.
class AIResult final
{
public:
    AIResult(QString text)
        : m_value(std::move(text))
    { }
    AIResult(AIServiceError error)
        : m_value(std::move(error))
    { }

    bool succeeded() const { return std::holds_alternative<QString>(m_value); }
    // Only when succeeded().
    const QString &text() const { return std::get<QString>(m_value); }
    // Only when !succeeded().
    const AIServiceError &error() const { return std::get<AIServiceError>(m_value); }

    bool operator==(const AIResult &other) const = default;

private:
    std::variant<QString, AIServiceError> m_value;
};
