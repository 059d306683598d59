// Said beside the test text when page storage could not take it.
import { lookupMessage as t } from '../../i18n/catalog';
import { NotKeptNotice } from '../../shell/NotKeptNotice';
import { useInterfaceStore } from '../../state/store';

export function TestTextNotice() {
  const kept = useInterfaceStore((s) => s.testTextKept);
  return kept ? null : <NotKeptNotice className="test-text-notice" message={t('ui.test.textNotKept')} />;
}
