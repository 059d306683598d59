// Said beside the test text when page storage could not take it: the sample
// is there now but will not come back after a restart.
import { lookupMessage as t } from '../../i18n/catalog';
import { useInterfaceStore } from '../../state/store';
import './testTextNotice.css';

export function TestTextNotice() {
  const kept = useInterfaceStore((s) => s.testTextKept);
  if (kept) return null;
  return (
    <p className="test-text-notice" role="status">
      {t('ui.test.textNotKept')}
    </p>
  );
}
