import { configDefaults } from 'vitest/config';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The built interface is compiled into the desktop program as its asset
// table, so the output must not depend on a server: relative-free absolute
// paths under "/" and no inline scripts besides the pre-paint theme script.
export default defineConfig({
  plugins: [react()],
  base: '/',
  server: { host: '127.0.0.1', port: 5174, strictPort: true },
  // Module workers, loaded from the same asset table as the page's scripts.
  worker: { format: 'es' },
  build: {
    outDir: process.env.TB_UI_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    // The suite runs beside the engine and window tests: a test's own
    // waits bound what it checks, the time-out only catches a hang.
    testTimeout: 30_000,
    hookTimeout: 30_000,
    // Tests that start interpreters and compilers run as their own ctest
    // entries (TB_INTERPRETER_TESTS=1), not with the interface's unit tests.
    exclude: process.env.TB_INTERPRETER_TESTS ? configDefaults.exclude : [...configDefaults.exclude, 'src/**/*.interpreters.test.ts'],
  },
});
