#pragma once
// The filter of a grid view ready to run over a dataset: groups joined with AND, the conditions of a
// group joined with AND or OR, each condition a LIKE pattern over the text a record stores in a field.
// One set of rules for a whole rebuild and for the single record that comes in later.
#include "workbench/core/LikeMatch.h"
#include "workbench/core/StoredText.h"

#include <QLocale>
#include <memory>
#include <vector>

namespace kel
{

class DataSet;

struct CompiledCondition {
    int field = -1;
    LikePattern pattern;
};
struct CompiledGroup {
    bool orJoin = true;
    std::vector<CompiledCondition> conditions;
};

class RowFilter
{
public:
    // The groups are read, not copied: they must outlive the filter. Conditions on fields the dataset
    // does not have are left out; a group without conditions lets every record through.
    RowFilter(const DataSet& ds, const std::vector<CompiledGroup>& groups, const QLocale& locale);

    // True when no record can pass (an AND group with a condition no stored text can meet, or an OR group
    // none of whose conditions can be met).
    bool passesNone() const { return m_never; }
    bool passes(int record);

private:
    struct Condition {
        std::unique_ptr<StoredText> text;
        const LikePattern* pattern;
        int field;
    };
    struct Group {
        bool orJoin;
        std::vector<Condition> conditions;
    };
    std::vector<Group> m_groups;
    bool m_never = false;
};

} // namespace kel
