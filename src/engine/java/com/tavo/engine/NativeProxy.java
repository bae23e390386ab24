package com.tavo.engine;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;

/**
 * The invocation handler of a Java proxy whose interface is implemented in
 * native code. The module creates the proxy; each call of an interface method
 * is forwarded, on the calling thread, to the native handler the proxy was
 * made for. Calls through a proxy the module has dropped are ignored.
 * Interface methods are expected to return void; the methods of Object are
 * answered here (identity equality and hash).
 */
public final class NativeProxy implements InvocationHandler {
    private final long id;

    NativeProxy(long id) {
        this.id = id;
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "equals":
                    return proxy == args[0];
                case "hashCode":
                    return System.identityHashCode(proxy);
                case "toString":
                    return "NativeProxy#" + id;
                default:
                    return null;
            }
        }
        nativeInvoke(id, method.getName(), args);
        return null;
    }

    private static native void nativeInvoke(long id, String method, Object[] args);
}
