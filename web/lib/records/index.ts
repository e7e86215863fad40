export * from './entities';
export * from './mood';
