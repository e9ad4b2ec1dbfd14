#pragma once
// The library's own self tests. Each test is a class derived from UnitTest with a factory that registers itself in
// a process-wide list when the library loads (QOR_REGISTER_UNIT_TEST); RunAllTests runs every registered test in
// registration order and writes a plain-text report. Nothing runs them automatically: a test program or a
// diagnostics command calls RunAllTests.
#include "platform/Arrays.h"

#include <QString>
#include <vector>

class UnitTest
{
public:
    virtual ~UnitTest() = default;
    // Each phase returns non-zero for success, appends report lines to messages and, when it fails, leaves a
    // description in error.
    virtual int TestSetup(CStringArray& messages, QString& error);
    virtual int TestRun(CStringArray& messages, QString& error);
    virtual int TestTearDown(CStringArray& messages, QString& error);

    // Runs every registered test and saves the report; 1 when no test failed, else 0. Both counters are set to 0
    // first and counted up.
    static int RunAllTests(const QString& reportPath, quint64& numTests, quint64& numErrors);

    // The registered factories, in registration order (built on first use, so registrations made while the
    // library loads never meet an unconstructed list).
    static std::vector<class UnitTestFactory*>& testFactories();
};

class UnitTestFactory
{
public:
    virtual ~UnitTestFactory() = default;
    virtual QString GetTestName() const = 0;
    // A new test, owned by the caller.
    virtual UnitTest* CreateTest() const = 0;

protected:
    // Factories register themselves once, as static objects.
    UnitTestFactory() { UnitTest::testFactories().push_back(this); }
};

// Declares the factory UnitTestFactoryFor<TestClass> and its one static instance.
#define QOR_REGISTER_UNIT_TEST(TestClass)                                                                             \
    class UnitTestFactoryFor##TestClass : public UnitTestFactory                                                      \
    {                                                                                                                 \
    public:                                                                                                           \
        QString GetTestName() const override { return QStringLiteral(#TestClass); }                                  \
        UnitTest* CreateTest() const override { return new TestClass; }                                              \
    };                                                                                                                \
    static UnitTestFactoryFor##TestClass unitTestFactoryFor##TestClass;
