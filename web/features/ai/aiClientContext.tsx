import { createContext, useContext, type ReactNode } from 'react';
import { AiClient } from './AiClient';

const defaultAiClient = new AiClient();

const AiClientContext = createContext<AiClient>(defaultAiClient);

/** Gives the views below this AI client (the signed-in user's own); without a provider they use one at the service's usual address. */
export function AiClientProvider({ client, children }: { readonly client: AiClient; readonly children?: ReactNode }) {
  return <AiClientContext.Provider value={client}>{children}</AiClientContext.Provider>;
}

/** The AI client of the nearest provider. */
export function useAiClient(): AiClient {
  return useContext(AiClientContext);
}
