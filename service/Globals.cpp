/*
 * Function-local statics are built once even when threads race. They are destroyed in reverse
 * order, so the API client goes first.
 */
#include "service/Globals.h"

CDataManager& TheDataManager() {
    static CDataManager data;
    return data;
}

NetManager& TheNetManager() {
    static NetManager net(TheDataManager());
    return net;
}
