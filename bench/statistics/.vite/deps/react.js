import { t as require_react } from "./react-Dpa4rg_F.js";
export default require_react();
