// The AI panel's subtitle: the provider's short name and the model in use.
import { providerInfo } from '../../ai/providers';
import type { AiProviderSettings } from '../../state/slices/ai';

export function aiSubtitle(provider: string, settings: AiProviderSettings | undefined): string {
  const info = providerInfo(provider);
  const name = info?.shortName ?? 'AI';
  const model = settings?.model || info?.subtitleModel || '';
  return model ? `${name} • ${model}` : name;
}
