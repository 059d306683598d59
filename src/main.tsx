import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './theme/tokens.css';
import './shell/shell.css';
import { LocaleProvider } from './i18n/LocaleProvider';
import { AppShell } from './shell/AppShell';
import { bootInterface } from './shell/boot';
import { RenderErrorGuard } from './shell/RenderErrorGuard';
import { useShellStore } from './shell/shellStore';

function Root() {
  const locale = useShellStore((s) => s.locale);
  const version = useShellStore((s) => s.customTranslationsVersion);
  return (
    <RenderErrorGuard>
      <LocaleProvider locale={locale} version={version}>
        <AppShell />
      </LocaleProvider>
    </RenderErrorGuard>
  );
}

void bootInterface().finally(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
});
