// The number array's self tests: the same answers from repeated calls, recorded answers for fixed data sets, and
// the results for empty, zero and constant arrays.
#include "qorcore/foundation/UnitTest.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/RandomDataGenerator.h"

#include <array>
#include <cmath>
#include <functional>

namespace {

using Stats = std::array<double, 10>;

// The ten statistics in the order the tests compare them.
Stats TenStatistics(DoubleArray& a)
{
    // The order is a contract: the expected tables and the index checks below go by position, with
    // 2 and 3 the averages, 4 to 7 the extremes, and 8 and 9 the RMS values. The recorded figures
    // show 0 taken about the mean and 1 about zero, both with n - 1: in the first set 0.56765 *
    // sqrt(100 / 99) = 0.57051.
    return { a.StandardDeviationMeanZero(),
             a.StandardDeviation(),
             a.Average(),
             a.AverageAbs(),
             a.Min(),
             a.MinofAbs(),
             a.Max(),
             a.AbsMax(),
             a.RMS(),
             a.RMSofAbs() };
}

} // namespace

// TestRun reads the array that TestSetup fills and TestTearDown empties, so the three must be
// called in that order on one object.
class TestDoubleArrayMultipleCallsSameAnswer : public UnitTest
{
public:
    int TestSetup(CStringArray& messages, QString&) override
    {
        m_generator.Seed(-1);
        // Each draw is stretched to the range -100 to 100; a draw of 0.25 becomes 0.25 * 200 - 100
        // = -50.
        for (int i = 0; i < 1000; ++i)
            m_array.Add(m_generator.Random() * 200 - 100);
        messages.Add(QorFormat(QStringLiteral("numEle == %d"), 1000));
        // These two messages give the bounds aimed at, not the smallest and largest values found
        // in the array.
        messages.Add(QorFormat(QStringLiteral("minVal == %.16e"), -100.0));
        messages.Add(QorFormat(QStringLiteral("maxVal == %.16e"), 100.0));
        return 1;
    }

    int TestRun(CStringArray& messages, QString& error) override
    {
        // Pairs a getter with the name used in the error text. Sizes are converted to double so
        // that they go through the same comparison as the statistics.
        struct Reading
        {
            const char* name;
            std::function<double()> read;
        };
        DoubleArray& a = m_array;
        const Reading readings[] = {
            { "GetSize", [&a] { return double(a.GetSize()); } },
            { "GetUpperBound", [&a] { return double(a.GetUpperBound()); } },
            { "StandardDeviationMeanZero", [&a] { return a.StandardDeviationMeanZero(); } },
            { "StandardDeviation", [&a] { return a.StandardDeviation(); } },
            { "Average", [&a] { return a.Average(); } },
            { "AverageAbs", [&a] { return a.AverageAbs(); } },
            { "Min", [&a] { return a.Min(); } },
            { "MinofAbs", [&a] { return a.MinofAbs(); } },
            { "Max", [&a] { return a.Max(); } },
            { "AbsMax", [&a] { return a.AbsMax(); } },
            { "RMS", [&a] { return a.RMS(); } },
            { "RMSofAbs", [&a] { return a.RMSofAbs(); } },
        };
        std::vector<double> first;
        // The first reading of each getter is the reference for all later passes, so this test
        // shows agreement between calls and not that a value is right.
        for (const Reading& r : readings)
            first.push_back(r.read());
        // Counting starts at 1 because the reference readings were the first pass: 1 + 99 makes
        // the 100 tries in the message. Each getter is read again after all the others have run,
        // so one that disturbs another's result shows up.
        for (int pass = 1; pass < 100; ++pass) {
            for (size_t k = 0; k < std::size(readings); ++k) {
                // The comparison is exact, since unchanged data should give the same bits. A NaN
                // would also fail here, as it is unequal to itself.
                if (readings[k].read() != first[k]) {
                    error = QStringLiteral("inconsistent values from multiple calls to same data for ")
                            + QString::fromLatin1(readings[k].name);
                    return 0;
                }
            }
        }
        messages.Add(QorFormat(QStringLiteral("numTries == %d"), 100));
        return 1;
    }

    int TestTearDown(CStringArray&, QString&) override
    {
        m_array.RemoveAll();
        return 1;
    }

private:
    DoubleArray m_array;
    RandomDataGenerator m_generator;
};

// Guards the numeric results against change: a fixed seed must reproduce the same draws, and those
// draws the same ten figures.
class TestDoubleArrayConsistentResults : public UnitTest
{
public:
    int TestRun(CStringArray& messages, QString& error) override
    {
        // Six data sets of 100 values, drawn uniformly over their ranges from generators seeded 1 to 6, and the
        // statistics recorded for them.
        struct DataSet
        {
            double low, high;
            Stats expected;
        };
        // The rows can be checked against each other. In the third set no value is above zero, so
        // the average -0.4858 is the negated absolute average, and the minimum -0.9912 gives the
        // absolute maximum 0.9912. Squaring drops the sign, so the two RMS figures agree in every
        // row.
        static const DataSet sets[6] = {
            { -1,
              1,
              { 0.55830142068229605, 0.57050701699298212, -0.11679042041767389, 0.48530906594824047,
                -0.9979426939971745, 0.036449451930820942, 0.99547654064372182, 0.9979426939971745, 0.56764731468919016,
                0.56764731468919016 } },
            { -1000,
              1000,
              { 592.26430379881174, 592.26430837493069, 0.073255295865237713, 508.77242004964501, -983.83445059880614,
                32.791777048259974, 991.36718595400453, 991.36718595400453, 589.29554627969708, 589.29554627969708 } },
            { -1,
              0,
              { 0.28811871852133292, 0.56688659478217407, -0.48576180914882572, 0.48576180914882572,
                -0.9912408534437418, 0.0044658184051513672, -0.0044658184051513672, 0.9912408534437418,
                0.56404504007241429, 0.56404504007241429 } },
            { 0,
              1,
              { 0.30656840355871695, 0.59053149355483492, 0.50219102563802154, 0.50219102563802154,
                0.026362964417785406, 0.026362964417785406, 0.99608214176259935, 0.99608214176259935,
                0.58757141730286966, 0.58757141730286966 } },
            { 0,
              1000,
              { 284.20258550848314, 558.86145800935844, 478.78958785906434, 478.78958785906434, 12.419002596288919,
                12.419002596288919, 999.63522236794233, 999.63522236794233, 556.06012980240041, 556.06012980240041 } },
            { -1000,
              0,
              { 327.85004620496176, 559.42628719239246, -451.01817793212831, 451.01817793212831, -996.99731613509357,
                0.30587450601160526, -0.30587450601160526, 996.99731613509357, 556.62212774363047,
                556.62212774363047 } },
        };
        for (int k = 0; k < 6; ++k) {
            const DataSet& set = sets[k];
            messages.Add(QorFormat(QStringLiteral("%d items, range %.16e to %.16e"), 100, set.low, set.high));
            RandomDataGenerator generator;
            // The generator is made and seeded afresh for each set, so a set's values don't depend
            // on the sets before it.
            generator.Seed(LONG(k + 1));
            DoubleArray a;
            // One draw is used per value, so an extra draw would shift all that follow. In the
            // last set a draw of 0.25 gives -1000 + 0.25 * 1000 = -750.
            for (int i = 0; i < 100; ++i)
                a.Add(set.low + generator.Random() * (set.high - set.low));
            // All ten figures must match to the last bit. Even a harmless change to the order of
            // summation or the precision can fail this and would need new recorded figures.
            if (TenStatistics(a) != set.expected) {
                error = QStringLiteral("unexpected results");
                return 0;
            }
        }
        return 1;
    }
};

class TestDoubleArrayBasicSanity : public UnitTest
{
public:
    int TestRun(CStringArray& messages, QString& error) override
    {
        {
            messages.Add(QStringLiteral("empty array"));
            DoubleArray a;
            // An empty array has no extremes, so marker values are expected in their place:
            // 1000000 for the minimum and both absolute extremes, -1000000 for the maximum. The
            // other six figures are 0.
            const Stats expected = { 0, 0, 0, 0, 1000000, 1000000, -1000000, 1000000, 0, 0 };
            if (TenStatistics(a) != expected)
                return Fail(error, "bad results for empty array");
        }
        {
            messages.Add(QStringLiteral("single zero value array"));
            DoubleArray a;
            a.Add(0);
            // Stats{} is value-initialised, which makes all ten entries 0.
            if (TenStatistics(a) != Stats{})
                return Fail(error, "bad results for single zero value array");
        }
        {
            messages.Add(QorFormat(QStringLiteral("multi zero value array, numZeroVals == %d"), 100));
            DoubleArray a;
            for (int i = 0; i < 100; ++i)
                a.Add(0);
            if (TenStatistics(a) != Stats{})
                return Fail(error, "bad results for multi zero value array");
        }
        RandomDataGenerator generator;
        generator.Seed(-1);
        // The value lies between 1 and 1000 (a draw of 0.5 gives 500.5), so a result wrongly left
        // at 0 can't pass for the right one.
        const double v = generator.Random() * 999 + 1;
        {
            messages.Add(QorFormat(QStringLiteral("single non zero value array, testValue == %.16e"), v));
            DoubleArray a;
            a.Add(v);
            // With one value both deviations are expected to be 0, the one taken about zero
            // included; dividing by n - 1 would be a division by zero here.
            const Stats expected = { 0, 0, v, v, v, v, v, v, v, v };
            if (TenStatistics(a) != expected)
                return Fail(error, "bad results for single non zero value array");
        }
        {
            messages.Add(QorFormat(
                QStringLiteral("multi non zero value array, numNonZeroVals == %d, testValue == %.16e"), 100, v));
            DoubleArray a;
            for (int i = 0; i < 100; ++i)
                a.Add(v);
            // A sum of 100 equal values divided by 100 is v only to within rounding, so the mean and the spread
            // about it are compared with a tolerance of a few units in the last place; the extremes are exact.
            const double tolerance = 1e-13 * v;
            const Stats s = TenStatistics(a);
            // The tolerance scales with the value: for v = 500 it is 5e-11. Positions 1, 8 and 9
            // are not part of this comparison.
            const bool ok = std::fabs(s[0]) <= tolerance && std::fabs(s[2] - v) <= tolerance
                            && std::fabs(s[3] - v) <= tolerance && s[4] == v && s[5] == v && s[6] == v && s[7] == v;
            if (!ok)
                return Fail(error, "bad results for multi non zero value array");
        }
        return 1;
    }

private:
    // Always returns 0, so a check can set the error text and leave TestRun in one statement.
    static int Fail(QString& error, const char* text)
    {
        error = QString::fromLatin1(text);
        return 0;
    }
};

QOR_REGISTER_UNIT_TEST(TestDoubleArrayMultipleCallsSameAnswer)
QOR_REGISTER_UNIT_TEST(TestDoubleArrayConsistentResults)
QOR_REGISTER_UNIT_TEST(TestDoubleArrayBasicSanity)
