// The component tree the page renders: the render guard, the language
// provider fed from the store, and the frame.
import { LocaleProvider } from '../i18n/LocaleProvider';
import { SuccessorNotice } from '../notices/SuccessorNotice';
import { UpdateNotice } from '../notices/UpdateNotice';
import { AppShell, type ShellSlots } from './AppShell';
import { RenderErrorGuard } from './RenderErrorGuard';
import { useInterfaceStore } from '../state/store';

export function AppRoot({ slots }: { slots?: ShellSlots }) {
  const locale = useInterfaceStore((s) => s.locale);
  const version = useInterfaceStore((s) => s.customTranslationsVersion);
  return (
    <RenderErrorGuard>
      <LocaleProvider locale={locale} version={version}>
        <AppShell slots={slots} />
        <UpdateNotice />
        <SuccessorNotice />
      </LocaleProvider>
    </RenderErrorGuard>
  );
}
