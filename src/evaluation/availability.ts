// Whether a flavour's engine program is there, asked once per flavour and
// kept for the run. Callers asking for the same flavour while the question is
// out share its answer, so at most one pair of requests per flavour is ever
// outstanding. A failed question counts as "not there" and is asked again
// next time, since the failure may have been passing.
import { invoke } from '../platform/native';

export interface EngineAvailability {
  available: boolean;
  enabled: boolean;
}

const answered = new Map<string, EngineAvailability>();
const pending = new Map<string, Promise<EngineAvailability>>();

async function ask(flavor: string): Promise<EngineAvailability> {
  const [available, enabled] = await Promise.all([
    invoke<boolean>('engine_available_for_flavor', { flavor }),
    invoke<boolean>('engine_enabled_for_flavor', { flavor }),
  ]);
  return { available: available === true, enabled: enabled === true };
}

export function engineAvailability(flavor: string): Promise<EngineAvailability> {
  const known = answered.get(flavor);
  if (known) return Promise.resolve(known);
  let inFlight = pending.get(flavor);
  if (!inFlight) {
    inFlight = ask(flavor)
      .then((pair) => {
        answered.set(flavor, pair);
        return pair;
      })
      .catch(() => ({ available: false, enabled: false }))
      .finally(() => pending.delete(flavor));
    pending.set(flavor, inFlight);
  }
  return inFlight;
}

/** Answered by the engine program itself (not an in-process stand-in). */
export async function isAuthentic(flavor: string): Promise<boolean> {
  const { available, enabled } = await engineAvailability(flavor);
  return available && enabled;
}

/** Forgets every answer (tests install a new native fake). */
export function resetEngineAvailability(): void {
  answered.clear();
  pending.clear();
}
