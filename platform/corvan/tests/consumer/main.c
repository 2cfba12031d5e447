/* Uses the installed producer from outside: its name table, its own information and the interface list,
 * which CORVAN_INTERFACES=lo (set by the caller) restricts to loopback. Sends nothing. */
#include <corvan.h>
#include <stdio.h>
#include <string.h>

static int fail(const char* what) {
    fprintf(stderr, "corvan consumer: %s\n", what);
    return 1;
}

int main(void) {
    if (strcmp(GCErrorName(GC_ERR_TIMEOUT), "GC_ERR_TIMEOUT") != 0)
        return fail("GCErrorName does not name GC_ERR_TIMEOUT");
    char model[64];
    uint32_t size = sizeof model;
    if (GCInfo(0, CORVAN_GC_INFO_MODEL, NULL, model, &size) != GC_ERR_SUCCESS || strcmp(model, "Corvan") != 0)
        return fail("GCInfo does not give the model \"Corvan\"");

    TL_HANDLE system = 0;
    if (TLOpen(&system) != GC_ERR_SUCCESS)
        return fail("TLOpen failed");
    uint32_t count = 0;
    char name[256] = "";
    size = sizeof name;
    const int listed = TLGetNumInterfaces(system, &count) == GC_ERR_SUCCESS && count == 1 &&
                       TLGetInterfaceName(system, 0, name, &size) == GC_ERR_SUCCESS;
    TLClose(system);
    if (!listed || strstr(name, "lo") == NULL) {
        fprintf(stderr, "corvan consumer: expected the loopback interface alone, got %u: '%s'\n", count,
                name);
        return 1;
    }
    return 0;
}
