#pragma once
// Base of every object stored in an archive by reference, with the run-time class record that
// lets an archive write an object's class name and recreate it from that name on reading.
#include <string_view>

class Archive;
class SerialObject;

// One record per serialisable class.  `create` is null for abstract classes.  `schema` is the
// number written after the class name; a stored schema must match unless `versionableSchema`.
struct SerialClass {
    const char* name;
    unsigned short schema;
    const SerialClass* base;
    SerialObject* (*create)();
    bool versionableSchema = false;

    bool IsDerivedFrom(const SerialClass* other) const;

    // The registered class of that name, or null.
    static const SerialClass* Find(std::string_view name);
    static void Register(const SerialClass* cls);
};

struct SerialClassRegistrar {
    explicit SerialClassRegistrar(const SerialClass* cls) { SerialClass::Register(cls); }
};

class SerialObject {
public:
    static const SerialClass classInfo;

    virtual ~SerialObject() = default;
    virtual const SerialClass* GetRuntimeClass() const { return &classInfo; }
    virtual void Serialize(Archive& ar);

    bool IsKindOf(const SerialClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

// In the class body: the class record and its accessor.
#define GX_DECLARE_SERIAL(Class)                                                                             \
public:                                                                                                      \
    static const SerialClass classInfo;                                                                      \
    const SerialClass* GetRuntimeClass() const override {                                                    \
        return &classInfo;                                                                                   \
    }

// In one source file: a class the archive can create by name, stored with that schema.
#define GX_IMPLEMENT_SERIAL(Class, Base, schemaNumber)                                                       \
    const SerialClass Class::classInfo{#Class, schemaNumber, &Base::classInfo,                               \
                                       []() -> SerialObject* { return new Class; }};                         \
    static const SerialClassRegistrar Class##_serialRegistrar(&Class::classInfo);

// A class whose stored schema may differ from its own (the reader asks the archive which it was).
#define GX_IMPLEMENT_SERIAL_VERSIONABLE(Class, Base, schemaNumber)                                           \
    const SerialClass Class::classInfo{#Class, schemaNumber, &Base::classInfo,                               \
                                       []() -> SerialObject* { return new Class; }, true};                   \
    static const SerialClassRegistrar Class##_serialRegistrar(&Class::classInfo);

// In one source file: an abstract class that appears only as a base.
#define GX_IMPLEMENT_DYNAMIC(Class, Base)                                                                    \
    const SerialClass Class::classInfo{#Class, 0xFFFF, &Base::classInfo, nullptr};
