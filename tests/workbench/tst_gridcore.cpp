// Pure logic of the data grid: LIKE matching, date-grouping buckets, stored-value texts and layout bytes.
#include "data/core/DataSet.h"
#include "data/core/Patterns.h"
#include "data/core/WorkshopFormat.h"
#include "workbench/core/DateGrouping.h"
#include "workbench/core/GridEngine.h"
#include "workbench/core/GridLayoutData.h"
#include "workbench/core/LikeMatch.h"
#include "workbench/core/StoredText.h"

#include <QtTest>
#include <functional>
#include <numeric>

using namespace kel;

// Checks the grid's rules without a window: pattern matching, date groups, cell texts, row order
// with groups and sums, and the byte form of a saved layout. Qt Test runs each private slot, and a
// slot ending in _data first fills the table whose rows the slot of the same name reads with
// QFETCH, by column name. The engine tests fill a DataSet, hand it to a GridEngine, set filter,
// grouping, sorting or summaries, and call rebuild() before they read order(), root() or footer().
// Expected results are written out by hand or worked out again by simpler code. Each test builds
// its own objects, so the slots share no state and may run in any order.
class TestGridCore : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the rules of matching: % stands for any run of characters, also none, _ for
    // exactly one, and case counts. The whole text must match, so a pattern without % at an end is
    // tied to that end.
    void like_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        QTest::newRow("contains") << "%ANA%"
                                  << "MARIJANA J" << true;
        QTest::newRow("capitals only") << "%ANA%"
                                       << "Ana" << false;
        QTest::newRow("lower pattern") << "%ana%"
                                       << "ANA" << false;
        QTest::newRow("underscore one char") << "A_A"
                                             << "ANA" << true;
        QTest::newRow("underscore not none") << "A_A"
                                             << "AA" << false;
        QTest::newRow("underscore not two") << "A_A"
                                            << "ANNA" << false;
        QTest::newRow("underscore in contains") << "%5_0%"
                                                << "x1520" << true;
        QTest::newRow("percent alone") << "%"
                                       << "x" << true;
        QTest::newRow("percent matches none") << "%ANA%"
                                              << "ANA" << true;
        // Blanks in a pattern are compared like other characters. Trimming the pattern would turn
        // this row into a match.
        QTest::newRow("leading blank kept") << "% ANA%"
                                            << "ANA" << false;
        QTest::newRow("leading blank matches") << "% ANA%"
                                               << "MARIJA ANA" << true;
        QTest::newRow("order of parts") << "%A%B%"
                                        << "xAyyB" << true;
        QTest::newRow("order of parts wrong") << "%A%B%"
                                              << "BA" << false;
        // AB can be taken at index 0; the second % then covers "xAB" and AC closes the text at
        // index 5. An AC search that stopped at the first A after AB, at index 3, would wrongly
        // fail.
        QTest::newRow("back-tracking") << "%AB%AC"
                                       << "ABxABAC" << true;
        QTest::newRow("exact") << "ANA"
                               << "ANA" << true;
        QTest::newRow("exact longer") << "ANA"
                                      << "ANAX" << false;
        QTest::newRow("prefix") << "AN%"
                                << "ANA" << true;
        QTest::newRow("prefix misses") << "AN%"
                                       << "XANA" << false;
        // The pattern is %5\%% once C++ has read the literal. The backslash is an ordinary
        // character, so "5\" matches itself and the two % cover "x". Were it an escape, the text
        // would need a real percent sign and the row would fail.
        QTest::newRow("no escape") << "%5\\%%"
                                   << "5\\x" << true;
        QTest::newRow("diacritics exact") << "%ŠA%"
                                          << "ŠAB" << true;
        QTest::newRow("empty pattern") << ""
                                       << "x" << false;
        // The fixed start and the fixed end may not share characters. AB and BC need four
        // characters, and "ABC" has three, although it starts with AB and ends with BC.
        QTest::newRow("start and end overlap") << "AB%BC"
                                               << "ABC" << false;
        QTest::newRow("start and end meet") << "AB%BC"
                                            << "ABBC" << true;
        // Each _ uses up a character of its own, so this pattern needs a text of at least two.
        QTest::newRow("one character each") << "%_%_%"
                                            << "A" << false;
        // The first A, at index 1, fails because index 3 is not C. The search has to go on to the
        // A at index 3, where A, b, C fit, and E then closes the text.
        QTest::newRow("underscore inside a part") << "%A_C%E"
                                                  << "xAxAbCyE" << true;
        QTest::newRow("underscore part misses") << "%A_C%E"
                                                << "xACyE" << false;
        // The closing B takes the last character, which leaves "xA" for the part AB. A search that
        // looked for AB in the whole text would find it and wrongly accept.
        QTest::newRow("part needs the end's room") << "%AB%B"
                                                   << "xAB" << false;
        // The part fits only at index 28000. Comparing it afresh at each start would cost about
        // 28000 times 2000 steps, so this row also shows whether matching stays quick on long
        // texts.
        QTest::newRow("long text, long part")
            << "%" + QString(2000, u'A') + "B%" << QString(30000, u'A') + "B" << true;
    }
    void like()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        // The free function takes the text first and the pattern second. Both it and the prepared
        // LikePattern must give the same answer for each row.
        QCOMPARE(likeMatch(text, pattern), match);
        QCOMPARE(LikePattern(pattern).matches(text), match);
    }

    // Empty values never pass, whatever the pattern: checked through the filter of the engine.
    void emptyValuesNeverPass()
    {
        // Three rows: only A filled, nothing filled, only B filled. The middle one is the row that
        // must drop out.
        DataSet ds(QStringLiteral("t"), nullptr);
        FieldDef a, b;
        a.name = QStringLiteral("A");
        b.name = QStringLiteral("B");
        b.kind = a.kind = FieldKind::Text;
        ds.setFields({a, b});
        ds.appendFetched({Value::fromText(QStringLiteral("X")), Value()});
        ds.appendFetched({Value(), Value()});
        ds.appendFetched({Value(), Value::fromText(QStringLiteral("Y"))});
        GridEngine e;
        e.setDataSet(&ds);
        // One group with a condition on each field. Row 0 passes through A alone and row 2 through
        // B alone, so the conditions of this group are joined by "or"; with "and" no row would be
        // left.
        CompiledGroup g;
        g.conditions.push_back({0, LikePattern(QStringLiteral("%"))});
        g.conditions.push_back({1, LikePattern(QStringLiteral("%"))});
        e.setFilter({g});
        e.rebuild();
        // order() holds row numbers of the data set, not positions in the filtered view, hence 0
        // and 2 rather than 0 and 1.
        QCOMPARE(e.order(), (std::vector<int>{0, 2}));
    }

    // Where a day lies in several ranges the narrowest one wins: single days before weeks, weeks
    // before months, months before years. firstDay is a Qt::DayOfWeek number, 1 for Monday and 7
    // for Sunday.
    void relativeRanges_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<int>("range");
        // Today is Wednesday 16 December 2026.
        QTest::newRow("yesterday") << QDate(2026, 12, 15) << 1 << int(RelativeRange::Yesterday);
        QTest::newRow("today, not this week") << QDate(2026, 12, 16) << 1 << int(RelativeRange::Today);
        QTest::newRow("tomorrow") << QDate(2026, 12, 17) << 1 << int(RelativeRange::Tomorrow);
        QTest::newRow("this week monday") << QDate(2026, 12, 14) << 1 << int(RelativeRange::ThisWeek);
        // With weeks from Monday this week runs from 14 to 20 December, both ends included.
        QTest::newRow("this week sunday") << QDate(2026, 12, 20) << 1 << int(RelativeRange::ThisWeek);
        QTest::newRow("last week") << QDate(2026, 12, 8) << 1 << int(RelativeRange::LastWeek);
        QTest::newRow("sunday last week when weeks start monday")
            << QDate(2026, 12, 13) << 1 << int(RelativeRange::LastWeek);
        // The same 13 December as in the row above. Weeks from Sunday make it the first day of 13
        // to 19 December, so it moves from last week to this week.
        QTest::newRow("sunday this week when weeks start sunday")
            << QDate(2026, 12, 13) << 7 << int(RelativeRange::ThisWeek);
        QTest::newRow("next week") << QDate(2026, 12, 27) << 1 << int(RelativeRange::NextWeek);
        // 1 December lies before last week, which starts on the 7th, so no day or week range
        // claims it and the month does.
        QTest::newRow("this month") << QDate(2026, 12, 1) << 1 << int(RelativeRange::ThisMonth);
        QTest::newRow("last month") << QDate(2026, 11, 20) << 1 << int(RelativeRange::LastMonth);
        // 15 January 2027 is in next month and in next year; the month is tested first.
        QTest::newRow("next month") << QDate(2027, 1, 15) << 1 << int(RelativeRange::NextMonth);
        QTest::newRow("this year") << QDate(2026, 3, 1) << 1 << int(RelativeRange::ThisYear);
        QTest::newRow("last year") << QDate(2025, 6, 1) << 1 << int(RelativeRange::LastYear);
        QTest::newRow("next year") << QDate(2027, 6, 1) << 1 << int(RelativeRange::NextYear);
        // Beyond last, this and next year there is no named range, and such a date stands as a
        // group of its own day.
        QTest::newRow("three years ago: own day") << QDate(2023, 12, 16) << 1 << int(RelativeRange::OwnDay);
        QTest::newRow("two years ahead: own day") << QDate(2028, 12, 16) << 1 << int(RelativeRange::OwnDay);
    }
    void relativeRanges()
    {
        QFETCH(QDate, date);
        QFETCH(int, firstDay);
        QFETCH(int, range);
        // Today is handed in rather than read from the clock, so the results do not change with
        // the day of the run.
        DateBuckets b(DateGroupMode::Relative, QDate(2026, 12, 16), Qt::DayOfWeek(firstDay));
        QCOMPARE(int(b.relativeRange(date)), range);
    }

    // The loop walks the enum by number up to OwnDay, which it leaves out. This relies on values
    // that run from 0 without gaps and on OwnDay coming after the twelve captioned ranges; a range
    // put in between changes the list and fails here.
    void relativeCaptionsInOrder()
    {
        QStringList got;
        for (int r = 0; r < int(RelativeRange::OwnDay); ++r)
            got << relativeRangeCaption(RelativeRange(r));
        QCOMPARE(got, (QStringList{"Yesterday", "Today", "Tomorrow", "Last week", "This week", "Next week",
                                   "Last month", "This month", "Next month", "Last year", "This year",
                                   "Next year"}));
    }

    // Same key = same group, for each mode.
    void bucketKeys_data()
    {
        // The mode is passed as a number and turned into the enum by the test. As the rows use
        // them, 0 is the default, 1 date and time, 2 relative, 4 date, 5 month and 6 year.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        QTest::addColumn<bool>("same");
        const QDateTime t1(QDate(2026, 12, 3), QTime(8, 0)), t2(QDate(2026, 12, 3), QTime(17, 30));
        QTest::newRow("default is date and time") << 0 << t1 << t2 << false;
        QTest::newRow("default same value") << 0 << t1 << t1 << true;
        QTest::newRow("date and time") << 1 << t1 << t2 << false;
        QTest::newRow("date ignores time") << 4 << t1 << t2 << true;
        QTest::newRow("date next day") << 4 << t1 << t1.addDays(1) << false;
        // A QDateTime made from a valid date and an empty QTime starts at midnight. The pair
        // therefore spans the whole month, from its first minute to its last.
        QTest::newRow("month") << 5 << QDateTime(QDate(2026, 12, 1), QTime())
                               << QDateTime(QDate(2026, 12, 31), QTime(23, 59)) << true;
        QTest::newRow("month differs") << 5 << QDateTime(QDate(2026, 11, 30), QTime())
                                       << QDateTime(QDate(2026, 12, 1), QTime()) << false;
        // The month's key has to carry the year too, or December 2025 and December 2026 would fall
        // into one group.
        QTest::newRow("month of another year")
            << 5 << QDateTime(QDate(2025, 12, 1), QTime()) << QDateTime(QDate(2026, 12, 1), QTime()) << false;
        QTest::newRow("year") << 6 << QDateTime(QDate(2026, 1, 1), QTime())
                              << QDateTime(QDate(2026, 12, 31), QTime()) << true;
        QTest::newRow("relative: today twice") << 2 << QDateTime(QDate(2026, 12, 16), QTime(1, 0))
                                               << QDateTime(QDate(2026, 12, 16), QTime(23, 0)) << true;
        QTest::newRow("relative: this week") << 2 << QDateTime(QDate(2026, 12, 14), QTime())
                                             << QDateTime(QDate(2026, 12, 19), QTime()) << true;
        // Both dates get the range OwnDay, so the range alone cannot be the key; the day must be
        // part of it to keep them apart.
        QTest::newRow("relative: own days apart")
            << 2 << QDateTime(QDate(2020, 1, 1), QTime()) << QDateTime(QDate(2020, 1, 2), QTime()) << false;
        QTest::newRow("relative: own day, time ignored") << 2 << QDateTime(QDate(2020, 1, 1), QTime(3, 0))
                                                         << QDateTime(QDate(2020, 1, 1), QTime(9, 0)) << true;
    }
    void bucketKeys()
    {
        QFETCH(int, mode);
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        QFETCH(bool, same);
        DateBuckets k(dateGroupModeFromInt(mode), QDate(2026, 12, 16), Qt::Monday);
        // Only the equality of the two keys is checked, never their values, so the way a key is
        // built may change freely.
        QCOMPARE(k.key(wall::fromDateTime(a)) == k.key(wall::fromDateTime(b)), same);
    }

    // The stored value's text equals the default rendering of a number, the workshop's form of a date.
    void storedText()
    {
        // Picked for the hard cases of number text: a zero, negatives, sums and thirds with no
        // short binary form, very small values, and values of fifteen and sixteen digits.
        const QList<double> doubles{0,         1.5,     -2.25,   8,    1234567.125,
                                    0.1 + 0.2, 1.0 / 3, 1e-5,    5e-6, 123456789012345.0,
                                    1e15,      -0.0001, 99999.99};
        DataSet ds(QStringLiteral("t"), nullptr);
        FieldDef d, m, t, i;
        d.name = QStringLiteral("D");
        d.kind = FieldKind::Double;
        m.name = QStringLiteral("M");
        m.kind = FieldKind::Decimal;
        m.scale = 3;
        t.name = QStringLiteral("T");
        t.kind = FieldKind::Timestamp;
        i.name = QStringLiteral("I");
        i.kind = FieldKind::Int32;
        ds.setFields({d, m, t, i});
        // Each number fills a whole row. The decimal gets its value cut to thousandths, as 1.5
        // becomes 1500 units at scale 3, while -0.0001 becomes 0.
        for (double v : doubles)
            ds.appendFetched(
                {Value::fromDouble(v), Value::fromDecimal(qint64(v * 1000), 3),
                 Value::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(int(std::fabs(v)) % 24, 0))),
                 Value::fromInt(qint64(v))});
        // The default locale is used on both sides of the comparison, so the test holds whatever
        // the machine's settings are.
        const QLocale loc;
        const NumberSymbols sym = NumberSymbols::fromLocale(loc);
        StoredText sd(ds, 0, loc), sm(ds, 1, loc), st(ds, 2, loc), si(ds, 3, loc);
        for (int r = 0; r < ds.rowCount(); ++r) {
            // Rows were appended in the order of the list, so row r and doubles[r] belong
            // together.
            QCOMPARE(sd.toString(r), defaultNumberText(doubles[r], sym));
            QCOMPARE(sm.toString(r), defaultDecimalText(qint64(doubles[r] * 1000), 3, sym));
            const QDateTime dt = ds.cell(r, 2).toDateTime();
            QCOMPARE(st.toString(r), WorkshopFormat::stamp(dt.date(), dt.time()));
            QCOMPARE(si.toString(r), QString::number(qint64(doubles[r])));
        }
        // A letter can never be part of a number's text: the column is skipped at once.
        QVERIFY(!sm.mayContain(u"RADNIK"));
        // 1234567.125 has these digits. Ruling the column out here would lose a row that a search
        // should find.
        QVERIFY(sd.mayContain(u"12"));
    }

    // The engine's order, groups and sums against a plain stable sort of the values and sums added up
    // directly. Enough rows to be counted into place as well as few enough to be merge sorted; texts
    // that repeat at different places of the column's store (every appended text is stored anew), empty
    // texts, nulls in every key, descending levels, a sort key too wide to count.
    void orderGroupsAndSumsMatchAPlainSort_data()
    {
        QTest::addColumn<int>("rows");
        // The shift by one is needed because field 0 has no negative: 0 descending is -1 and 1
        // descending is -2.
        QTest::addColumn<QList<int>>("levels"); // field, or -field - 1 for descending
        QTest::addColumn<QList<int>>("sortBy"); // likewise
        // These numbers must follow the order of the fields that the test passes to setFields.
        enum { Naziv, Vreme, Kol, Siroko };
        for (int rows : {40, 3000}) {
            const QByteArray n = QByteArray::number(rows);
            QTest::newRow("names, months " + n) << rows << QList<int>{Naziv, Vreme} << QList<int>{};
            QTest::newRow("names desc, months desc " + n)
                << rows << QList<int>{-Naziv - 1, -Vreme - 1} << QList<int>{};
            QTest::newRow("months, wide numbers " + n) << rows << QList<int>{Vreme} << QList<int>{Siroko};
            QTest::newRow("numbers desc, ungrouped " + n) << rows << QList<int>{} << QList<int>{-Kol - 1};
            QTest::newRow("numbers, names desc " + n) << rows << QList<int>{Kol} << QList<int>{-Naziv - 1};
        }
    }

    void orderGroupsAndSumsMatchAPlainSort()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, levels);
        QFETCH(QList<int>, sortBy);
        DataSet ds(QStringLiteral("t"), nullptr);
        // Short maker for a field. The scale matters only for the Decimal column and stays 0
        // elsewhere.
        auto def = [](const char* name, FieldKind kind, int scale = 0) {
            FieldDef d;
            d.name = QString::fromLatin1(name);
            d.kind = kind;
            d.scale = scale;
            return d;
        };
        ds.setFields({def("NAZIV", FieldKind::Text), def("VREME", FieldKind::Timestamp),
                      def("KOL", FieldKind::Int32), def("SIROKO", FieldKind::Int64),
                      def("IZNOS", FieldKind::Decimal, 2), def("SATI", FieldKind::Double)});
        const QStringList names{QStringLiteral("Petar"), QStringLiteral("ana"),   QStringLiteral("Ana"),
                                QStringLiteral("Đorđe"), QStringLiteral("Zoran"), QString()};
        // A fixed seed gives the same rows on each run, so a failure can be repeated. The
        // arithmetic is unsigned 32-bit, where overflow wraps by definition.
        quint32 seed = 7;
        // The comma first moves the seed on, then returns a number from 0 to 99999 taken from its
        // upper bits.
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, int((seed >> 8) % 100000); };
        for (int r = 0; r < rows; ++r) {
            const int a = next(), b = next(), c = next();
            const int name = a % 7; // 6: null
            // The divisors set how often keys repeat: five names, an empty text and a null, dates
            // over 900 days, whole numbers from -5 to 19. Repeats are what build groups and put
            // the stable order of equal rows to the test. Different divisors spread the nulls over
            // different rows.
            ds.appendFetched({name == 6 ? Value() : Value::fromText(names[name]),
                              b % 13 == 0 ? Value()
                                          : Value::fromDateTime(QDateTime(QDate(2024, 1, 1).addDays(b % 900),
                                                                          QTime(c % 24, c % 60))),
                              c % 11 == 0 ? Value() : Value::fromInt(c % 25 - 5),
                              Value::fromInt(qint64(a) * 1000003 - qint64(b) * 99991),
                              a % 17 == 0 ? Value() : Value::fromDecimal(a % 5000 - 1000, 2),
                              Value::fromDouble((b % 1000) / 7.0)});
        }
        // Texts changed after the fetch: equal texts at more than one place of the store.
        for (int r = 0; r < rows; r += 5)
            ds.setCalculated(r, 0, Value::fromText(names[(r / 5) % 5]));

        // The keys, as values: text by the locale, time stamps by month, numbers as they are.
        auto month = [](const Value& v) {
            const QDate d = v.toDateTime().date();
            // Numbers the months in one unbroken row: December 2024 gives 2024 * 12 + 11 = 24299
            // and January 2025 gives 24300. Two stamps are equal here exactly when month and year
            // agree.
            return d.year() * 12 + d.month() - 1;
        };
        auto compare = [&](int field, int x, int y) {
            const Value a = ds.cell(x, field), b = ds.cell(y, field);
            // With only a null the result is 0 - 1 = -1, so a goes first; two nulls give 0 and
            // count as equal. A descending key turns the sign round and so puts nulls last.
            if (a.isNull() || b.isNull()) return int(b.isNull()) - int(a.isNull()); // nulls first
            if (field == 0) {
                // The locale may call two different texts equal. The plain comparison then
                // decides, so that only identical texts give 0 and share a group.
                const int c = QString::localeAwareCompare(a.toString(), b.toString());
                return c != 0 ? c
                              : (a.toString() < b.toString() ? -1 : (b.toString() < a.toString() ? 1 : 0));
            }
            const qint64 p = field == 1 ? month(a) : a.toInt(), q = field == 1 ? month(b) : b.toInt();
            return p < q ? -1 : (p > q ? 1 : 0);
        };
        // Group levels come before the sort keys, because the rows of a group must lie side by
        // side; sorting only works inside the innermost group.
        QList<int> keys = levels + sortBy;
        std::vector<int> expected(static_cast<size_t>(rows));
        std::iota(expected.begin(), expected.end(), 0);
        // Stability is part of what is expected: rows equal in all keys stay in the order of the
        // data set, and the engine must do the same.
        std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) {
            for (int k : keys) {
                const int field = k < 0 ? -k - 1 : k;
                const int c = compare(field, x, y);
                // Descending swaps the test instead of reversing the result, so equal rows keep
                // their first order there too. Equal keys fall through to the next one, which
                // keeps this a strict ordering as the sort requires.
                if (c != 0) return k < 0 ? c > 0 : c < 0;
            }
            return false;
        });

        GridEngine e;
        e.setDataSet(&ds);
        std::vector<GroupLevelSpec> groupLevels;
        // Undoes the shifted sign, so -1 becomes field 0 descending. Month is given to each level
        // and matches the month keys of the plain sort.
        for (int l : levels)
            groupLevels.push_back({l < 0 ? -l - 1 : l, DateGroupMode::Month, l < 0});
        e.setGrouping(groupLevels, QDate(2026, 12, 15), Qt::Monday);
        std::vector<SortSpec> sorts;
        for (int s : sortBy)
            sorts.push_back({s < 0 ? -s - 1 : s, s < 0});
        e.setSorting(sorts);
        // The place in this list is the index into a group's sums: 0 for the decimals, 1 for the
        // doubles, 2 for the count. The footer has its own list with the maximum at 3.
        e.setGroupSummaries({{4, SummaryKind::Sum}, {5, SummaryKind::Sum}, {2, SummaryKind::Count}});
        e.setFooterSummaries(
            {{4, SummaryKind::Sum}, {5, SummaryKind::Sum}, {2, SummaryKind::Count}, {4, SummaryKind::Max}});
        e.rebuild();
        QCOMPARE(e.order(), expected);

        // Groups: runs of equal level keys in that order, each with its own sums.
        std::function<void(const GroupNode*)> check = [&](const GroupNode* g) {
            // The root has a negative level and no key of its own, so only its children are
            // checked here; its totals are compared through the footer below.
            if (g->level >= 0) {
                const int field = groupLevels[size_t(g->level)].field;
                for (int i = g->begin + 1; i < g->end; ++i)
                    QCOMPARE(compare(field, expected[size_t(i - 1)], expected[size_t(i)]), 0);
                // The next row must have another key, or the group was cut too early. This holds
                // only inside the same parent: where one name ends and the next begins, both may
                // have rows in the same month.
                if (g->end < e.root()->end && g->parent->end > g->end)
                    QVERIFY(compare(field, expected[size_t(g->end - 1)], expected[size_t(g->end)]) != 0);
                // Decimals are added as whole units, 39.99 as 3999, so this sum can be compared
                // exactly. Nulls add nothing to it and are left out of the count.
                qint64 units = 0, counted = 0;
                double hours = 0;
                for (int i = g->begin; i < g->end; ++i) {
                    const int r = expected[size_t(i)];
                    units += ds.cell(r, 4).isNull() ? 0 : ds.cell(r, 4).toDecimal(2).units;
                    hours += ds.cell(r, 5).toDouble();
                    counted += ds.cell(r, 2).isNull() ? 0 : 1;
                }
                QCOMPARE(g->sums[0].toDecimal(2).units, units);
                // Reals count at nine decimal places each (these are sevenths).
                QVERIFY(qAbs(g->sums[1].toDouble() - hours) <= 1e-9 * (g->end - g->begin));
                QCOMPARE(g->sums[2].toInt(), counted);
            }
            // Subgroups must fill their parent without gap or overlap: the first starts where the
            // parent starts, each next one where the last ended.
            int covered = g->begin;
            for (const auto& c : g->groups) {
                QCOMPARE(c->begin, covered);
                covered = c->end;
                check(c.get());
            }
            // An innermost group has rows but no subgroups, so there is nothing to cover in it.
            if (!g->groups.empty()) QCOMPARE(covered, g->end);
        };
        check(e.root());

        // The footer: every row.
        qint64 units = 0, counted = 0, most = std::numeric_limits<qint64>::min();
        double hours = 0;
        // Goes through the data set in its own order, not the sorted one, as the totals may not
        // depend on sorting.
        for (int r = 0; r < rows; ++r) {
            if (!ds.cell(r, 4).isNull()) {
                units += ds.cell(r, 4).toDecimal(2).units;
                // Nulls are skipped before this. Starting from the lowest possible number lets a
                // negative amount be the maximum as well.
                most = std::max(most, ds.cell(r, 4).toDecimal(2).units);
            }
            hours += ds.cell(r, 5).toDouble();
            counted += ds.cell(r, 2).isNull() ? 0 : 1;
        }
        QCOMPARE(e.footer()[0].toDecimal(2).units, units);
        QVERIFY(qAbs(e.footer()[1].toDouble() - hours) <= 1e-9 * rows);
        QCOMPARE(e.footer()[2].toInt(), counted);
        QCOMPARE(e.footer()[3].toDecimal(2).units, most);
    }

    // The figures of a time record stand on each of its operation rows: a sum distinct by the record counts
    // them once per group (also when the record's rows fall into several groups, and in a group above those),
    // while the operations' own figures add up per row. A total whose cells are rounded sums its parts.
    void distinctAndPartSums_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QStringList>("expected"); // "path: hours units(4) quantity units(3) total units(2)"
        enum { Evid, Emp, Op };
        Q_UNUSED(Evid)
        QTest::newRow("ungrouped") << QList<int>{} << QStringList{": 85950 15000 860"};
        // Record 1 has rows in both groups and counts in each: A has 7.0925 + 1.5 = 8.5925 and B
        // 0.0025 + 7.0925 = 7.095. The groups add up to more than the 8.595 of the footer, so a
        // total must not be built from the groups' sums.
        QTest::newRow("by operation, a day in two groups")
            << QList<int>{Op} << QStringList{": 85950 15000 860", "A: 85925 10000 859", "B: 70950 5000 710"};
        QTest::newRow("by employee") << QList<int>{Emp}
                                     << QStringList{": 85950 15000 860", "X: 70950 11000 710",
                                                    "Y: 15000 4000 150"};
        // X has 7.0925 + 0.0025 = 7.095 hours, though X/A and X/B both include record 1. The
        // distinct records must be found anew at each level.
        QTest::newRow("employee, then operation: the employee counts each day once")
            << QList<int>{Emp, Op}
            << QStringList{": 85950 15000 860",   "X: 70950 11000 710", "X/A: 70925 6000 709",
                           "X/B: 70950 5000 710", "Y: 15000 4000 150",  "Y/A: 15000 4000 150"};
    }

    void distinctAndPartSums()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QStringList, expected);
        DataSet ds(QStringLiteral("t"), nullptr);
        auto def = [](const char* name, FieldKind kind, int scale = 0) {
            FieldDef d;
            d.name = QString::fromLatin1(name);
            d.kind = kind;
            d.scale = scale;
            return d;
        };
        ds.setFields({def("EVID", FieldKind::Int32), def("EMP", FieldKind::Text), def("OP", FieldKind::Text),
                      def("SATI", FieldKind::Double), def("UKUP", FieldKind::Decimal, 2),
                      def("KOL", FieldKind::Decimal, 3)});
        // Record 1 (7.0925 h, shown rounded as 7.09) has three operation rows, not next to each other.
        struct Row {
            int evid;
            const char *emp, *op;
            double hours;
            qint64 qty;
        };
        const Row rows[] = {{1, "X", "A", 7.0925, 1000},
                            {2, "X", "B", 0.0025, 2000},
                            {1, "X", "B", 7.0925, 3000},
                            {3, "Y", "A", 1.5, 4000},
                            {1, "X", "A", 7.0925, 5000}};
        for (const Row& r : rows)
            ds.appendFetched({Value::fromInt(r.evid), Value::fromText(QString::fromLatin1(r.emp)),
                              Value::fromText(QString::fromLatin1(r.op)), Value::fromDouble(r.hours),
                              Value::fromDecimal(Decimal::fromDouble(r.hours, 2)),
                              Value::fromDecimal(r.qty, 3)});
        GridEngine e;
        e.setDataSet(&ds);
        std::vector<GroupLevelSpec> groupLevels;
        for (int f : levels)
            groupLevels.push_back({f});
        e.setGrouping(groupLevels, QDate(2026, 1, 1), Qt::Monday);
        SummaryPlan hours{3, SummaryKind::Sum, 0}; // distinct by EVID
        // Adds up the unrounded hours of field 3 and rounds once at the end: 8.595 gives 8.60. The
        // rounded cells of field 4 would give 7.09 + 0.00 + 1.50 = 8.59.
        SummaryPlan total{4, SummaryKind::Sum, 0, {3}};
        // Without a distinct field each row counts, so the three rows of record 1 bring 1000 +
        // 3000 + 5000 units.
        SummaryPlan qty{5, SummaryKind::Sum};
        e.setGroupSummaries({hours, qty, total});
        // The reverse of the group list on purpose of the check: results must follow the list they
        // were asked for in. The lines below therefore read the footer at 2, 1, 0 to print hours,
        // quantity, total.
        e.setFooterSummaries({total, qty, hours});
        e.rebuild();

        QStringList got;
        got << QStringLiteral(": %1 %2 %3")
                   .arg(e.footer()[2].toDecimal(4).units)
                   .arg(e.footer()[1].toDecimal(3).units)
                   .arg(e.footer()[0].toDecimal(2).units);
        // The total is made from a Double field but must still come back as a Decimal, the kind of
        // the field it stands under.
        QCOMPARE(e.footer()[0].type(), Value::Type::Decimal);
        // Writes a group before its subgroups, the order in which the expected lines are listed.
        std::function<void(const GroupNode*, const QString&)> visit = [&](const GroupNode* g,
                                                                          const QString& path) {
            for (const auto& c : g->groups) {
                // A group's name is read from the data: groupRecord() gives a row of the data set,
                // and the group's level tells which field to read there.
                const QString name =
                    ds.cell(e.groupRecord(c.get()), groupLevels[size_t(c->level)].field).toString();
                const QString p = path.isEmpty() ? name : path + u'/' + name;
                got << QStringLiteral("%1: %2 %3 %4")
                           .arg(p)
                           .arg(c->sums[0].toDecimal(4).units)
                           .arg(c->sums[1].toDecimal(3).units)
                           .arg(c->sums[2].toDecimal(2).units);
                visit(c.get(), p);
            }
        };
        visit(e.root(), QString());
        QCOMPARE(got, expected);
    }

    // Sums of doubles are exact: the stored values read as decimals add up to a display tie, which rounds
    // up, whatever order the values come in (added one by one as doubles they give 23.134999999999998).
    void sumsOfDoublesAreExact()
    {
        DataSet ds(QStringLiteral("t"), nullptr);
        FieldDef d;
        d.name = QStringLiteral("SATI");
        d.kind = FieldKind::Double;
        FieldDef g;
        g.name = QStringLiteral("G");
        g.kind = FieldKind::Int32;
        ds.setFields({d, g});
        for (double v : {2.5217, 7.8323, 6.4971, 6.2839})
            ds.appendFetched({Value::fromDouble(v), Value::fromInt(1)});
        // Three sections, for positive numbers, negative numbers and zero. The sum here is
        // positive and uses the first, with two decimals.
        const QString pattern = QStringLiteral("#,##0.00;-#,##0.00;#,###.##");
        // The footer must come out the same with and without groups.
        for (bool grouped : {false, true}) {
            GridEngine e;
            e.setDataSet(&ds);
            // All four rows have 1 in this field, so there is a single group and its sum must
            // equal the footer's.
            if (grouped) e.setGrouping({{1}}, QDate(2026, 1, 1), Qt::Monday);
            e.setGroupSummaries({{0, SummaryKind::Sum}});
            e.setFooterSummaries({{0, SummaryKind::Sum}, {0, SummaryKind::Average}});
            e.rebuild();
            // This is the sharp check: 23.134999999999998 would print as 23.13. QCOMPARE allows
            // doubles a tiny relative difference, so the comparison of the number below could not
            // tell the two apart. The C locale fixes the decimal point.
            QCOMPARE(formatNumber(e.footer()[0].toDouble(), pattern, QLocale::c()), QStringLiteral("23.14"));
            QCOMPARE(e.footer()[0].toDouble(), 23.135);
            QCOMPARE(e.footer()[1].toDouble(), 23.135 / 4);
            if (grouped) QCOMPARE(e.root()->groups[0]->sums[0].toDouble(), 23.135);
        }
    }

    void layoutBytes()
    {
        GridLayoutData l;
        l.viewName = QStringLiteral("DBTableView");
        // The two columns differ in each value, so entries that are mixed up or read twice show
        // when the layouts are compared.
        l.columns.append(ColumnLayout{QStringLiteral("DBTableViewNAZIV"), true, 1, 287, 0, 0, 0});
        l.columns.append(ColumnLayout{QStringLiteral("DBTableViewVREME"), false, 0, 0, 1, 1, 5});
        l.groupColumns << QStringLiteral("DBTableViewNAZIV");
        l.summaries.append(
            SummaryLayout{QStringLiteral("DBTableViewVREME"), 0, true, QStringLiteral("#,##0.00")});
        l.hasFilter = true;
        l.filter.active = true;
        l.filter.groups.append(
            FilterGroup{FilterGroup::Join::Or, false, {FilterCondition{"DBTableViewNAZIV", "%A%", "%A%"}}});
        const QByteArray bytes = encodeLayout(l);
        const auto back = decodeLayout(bytes);
        QVERIFY(back.has_value());
        // Compares the whole layout, so a member that is written but not read back, or the other
        // way round, fails here.
        QCOMPARE(*back, l);

        // Damaged or foreign bytes are refused whole.
        QVERIFY(!decodeLayout(QByteArray()).has_value());
        QVERIFY(!decodeLayout(bytes.left(bytes.size() - 3)).has_value());
        QVERIFY(!decodeLayout(bytes + "x").has_value());
        // The places are spread over the frame: the mark, the version, the payload after the ten
        // bytes of header, the middle, and the checksum at the end. XOR with a nonzero value is
        // sure to change the byte.
        for (int at : {0, 5, 12, int(bytes.size()) / 2, int(bytes.size()) - 1}) {
            QByteArray bad = bytes;
            bad[at] = char(bad[at] ^ 0x5A);
            QVERIFY2(!decodeLayout(bad).has_value(), qPrintable(QString::number(at)));
        }
        // Byte 5 is the low half of a big-endian 16-bit number, so this raises the version by one.
        // The rest stays intact, and the checksum covers the payload only, so the version itself
        // must cause the refusal.
        QByteArray otherVersion = bytes;
        otherVersion[5] = char(otherVersion[5] + 1); // the version follows the four-byte mark
        QVERIFY(!decodeLayout(otherVersion).has_value());
    }

    // Stored layouts are outside data: what no layout of ours can hold is refused, and fast.
    void layoutLimits()
    {
        GridLayoutData l;
        l.viewName = QStringLiteral("DBTableView");
        l.columns.append(ColumnLayout{QStringLiteral("DBTableViewNAZIV"), true, 0, 100, -1, -1, 0});
        l.columns.append(ColumnLayout{QStringLiteral("DBTableViewVREME"), true, 1, 100, -1, -1, 0});
        // Grouping by each of the two columns once is still a possible layout and has to be read.
        GridLayoutData twice = l;
        twice.groupColumns << QStringLiteral("DBTableViewNAZIV") << QStringLiteral("DBTableViewVREME");
        QVERIFY(decodeLayout(encodeLayout(twice)).has_value());
        GridLayoutData over = l;
        for (int i = 0; i < 3000; ++i)
            over.groupColumns << QStringLiteral("DBTableViewNAZIV");
        QVERIFY(!decodeLayout(encodeLayout(over)).has_value());

        // Tests both sides of the limit: a format of 255 characters is read, one more is refused.
        GridLayoutData format = l;
        format.summaries.append(
            SummaryLayout{QStringLiteral("DBTableViewVREME"), 0, false, QString(255, u'0')});
        QVERIFY(decodeLayout(encodeLayout(format)).has_value());
        format.summaries.back().format += u'0';
        QVERIFY(!decodeLayout(encodeLayout(format)).has_value());

        // A group list that claims two billion entries in a few bytes is refused without making room for
        // them.
        QByteArray payload;
        {
            QDataStream s(&payload, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_6_0);
            // The count is 2147483632, yet a single short string follows. Reserving room by the
            // count alone would ask for gigabytes.
            s << QStringLiteral("DBTableView") << qint32(0) << quint32(0x7FFFFFF0) << QStringLiteral("x");
        }
        QByteArray framed;
        {
            QDataStream s(&framed, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_6_0);
            // Writes the four bytes as they are; the stream operator would put a length before
            // them.
            s.writeRawData("KGLY", 4);
            s << quint16(1) << quint32(payload.size());
            s.writeRawData(payload.constData(), int(payload.size()));
            // Size and checksum are right for this payload, so the frame itself gives no ground
            // for refusal and decoding has to reach the false count.
            s << quint32(qChecksum(QByteArrayView(payload)));
        }
        QVERIFY(!decodeLayout(framed).has_value());
    }
};

// Makes a main() with a QCoreApplication, so the tests run without a display. The generated moc
// code is included after the class because Q_OBJECT is used in a source file rather than a header.
QTEST_GUILESS_MAIN(TestGridCore)
#include "tst_gridcore.moc"
